#pragma once

class CWnd;
class QWidget;

// The widget of the window's control with the id, which a test drives with real input events.
QWidget* DialogControl(CWnd& window, int id);
