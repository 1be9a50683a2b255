// Compiled into every test program itself, not into the support library, so that each one
// registers the program's resources before its tests run, as the program's main does.

#include "ProgramResources.h"

namespace {

const bool g_registered = [] {
    AfxSetResourceHandle(&ProgramResources());
    return true;
}();

} // namespace
