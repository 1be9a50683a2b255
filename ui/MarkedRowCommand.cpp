#include "MarkedRowCommand.h"

#include "ConnectionGuard.h"
#include "MessageBox.h"
#include "PromptBox.h"
#include "SharedRecordset.h"
#include "UserTexts.h"

bool MarkedRowConfirmed(CWnd& window, const CListCtrl& list, const char* question)
{
    if (list.GetSelectionMark() == -1) {
        AfxMessageBox(Text::kSelectOne);
        return false;
    }
    return ConfirmPrompt(window, question);
}

void ChangeAndReload(const BoundStatement& change, const LogCategory& category, const char* command,
                     const std::function<void()>& reload)
{
    // The close stands before the guarded part and can fail only when start-up created no
    // shared recordset.
    if (!SharedRecordsetAtHand(category, command))
        return;
    CloseSharedRecordset();
    try {
        OpenSharedRecordset(change);
        reload();
        AfxMessageBox(Text::kSucceeded);
    } catch (...) {
        ReportFailure(category, command);
        AfxMessageBox(Text::kFailed);
    }
}
