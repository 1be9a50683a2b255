#include "HandlerGuard.h"

#include "MessageBox.h"

namespace {

constexpr const char* kFailureText = "SYS Error";

} // namespace

bool HandlerSucceeded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        return false;
    }
}

void ReportHandlerFailure()
{
    AfxMessageBox(kFailureText);
}

void RunHandler(const std::function<void()>& handler)
{
    if (!HandlerSucceeded(handler))
        ReportHandlerFailure();
}
