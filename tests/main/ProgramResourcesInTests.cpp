// Compiled into every test program itself, not into the support library, so that each one
// registers the program with the platform before its tests run, as the program's main does.

#include "ProgramRegistration.h"

namespace {

const bool g_registered = [] {
    RegisterProgram();
    return true;
}();

} // namespace
