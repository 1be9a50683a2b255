/*
 * Looks for a platform or display in the environment and arguments; a variable set to an empty
 * string counts as unset.
 */
#include "GraphicalSession.h"

#include <cstdlib>
#include <string_view>

namespace {

bool variableSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

bool platformArgument(int argc, char** argv)
{
    // Stops before the last argument, since the switch needs a value after it.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform")
            return true;
    }
    return false;
}

} // namespace

bool GraphicalSessionNamed(int argc, char** argv)
{
    return variableSet("QT_QPA_PLATFORM") || platformArgument(argc, argv) ||
           variableSet("DISPLAY") || variableSet("WAYLAND_DISPLAY");
}
