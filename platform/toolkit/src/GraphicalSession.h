#pragma once

// Whether the toolkit can open windows at all, asked before it starts: without a display Qt
// would end the program in an abort, after lines of its own.

// True when a platform is chosen (QT_QPA_PLATFORM, or -platform among the arguments) or a
// display is named (DISPLAY or WAYLAND_DISPLAY), so that Qt's start may be tried.
bool GraphicalSessionNamed(int argc, char** argv);
