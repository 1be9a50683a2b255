#pragma once

// The Qt widget behind a window or control, for what drives the windows from outside the
// program: the tests and the benchmark. The program itself never needs it.

class CWnd;
class QWidget;

// Null while the window has no widget.
QWidget* NativeWidget(const CWnd& window);
