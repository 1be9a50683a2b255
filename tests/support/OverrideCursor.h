#pragma once

#include <QString>

// The name of the cursor shown over every window of the program ("WaitCursor",
// "ArrowCursor"), or "none" while each window shows its own.
QString OverrideCursorName();
