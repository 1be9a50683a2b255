#pragma once

#include <vector>

#include <QStringList>

class CWnd;
class QLineEdit;
class QWidget;

// The widget of the window's control with the id, which a test drives with real input events.
QWidget* DialogControl(const CWnd& window, int id);
// The window's edit control with the id.
QLineEdit& DialogEdit(const CWnd& window, int id);
// The texts of the window's edit controls with the ids, in their order.
QStringList DialogEditTexts(const CWnd& window, const std::vector<int>& ids);
// A click of the left mouse button on the window's control with the id.
void ClickDialogControl(const CWnd& window, int id);
// Whether the window is on screen; false too for one that has closed and let go of its widget.
bool IsShown(const CWnd& window);
