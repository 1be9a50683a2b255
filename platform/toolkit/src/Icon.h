#pragma once

#include "Wnd.h"

class QIcon;

// The icon resource as an icon handle; the handle lives as long as the program.
HICON LoadIconResource(UINT id);
const QIcon& IconOf(HICON icon);
