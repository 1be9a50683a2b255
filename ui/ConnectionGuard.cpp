#include "ConnectionGuard.h"

#include "ConnectionFailure.h"
#include "MessageBox.h"
#include "SharedRecordset.h"
#include "UserTexts.h"

bool SharedRecordsetAtHand(const LogCategory& category, const char* command)
{
    if (SharedRecordsetExists())
        return true;
    ReportFailure(category, command, NoConnectionCause().c_str());
    AfxMessageBox(Text::kFailed);
    return false;
}
