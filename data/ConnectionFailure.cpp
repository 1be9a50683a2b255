#include "ConnectionFailure.h"

namespace {

std::string& keptCause()
{
    static std::string cause;
    return cause;
}

} // namespace

void KeepConnectionFailure(const std::string& cause)
{
    keptCause() = cause;
}

std::string NoConnectionCause()
{
    const std::string& cause = keptCause();
    if (cause.empty())
        return "there is no connection: start-up made no shared recordset";
    return "there is no connection: the connection at start failed: " + cause;
}
