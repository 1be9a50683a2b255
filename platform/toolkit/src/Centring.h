#pragma once

class QWidget;

// Places a window that has no position of its own: centred over its owner while the owner is
// shown, otherwise on the screen.
void CentreWindow(QWidget* window, QWidget* owner);
