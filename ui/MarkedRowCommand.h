#pragma once

// What the windows' commands on a list's marked row share: modifying and deleting an article,
// renaming and deleting a category. Each begins by asking for a marked row and a Yes, and ends
// with its statement on the shared recordset, the list reloaded and the outcome told.

#include <functional>

#include "Ado.h"
#include "FailureReport.h"
#include "ListCtrl.h"
#include "Wnd.h"

// False, after the application message box "请选择一条信息", when no row is marked; else
// asks the question in a prompt box with Yes and No, and is true for Yes.
bool MarkedRowConfirmed(CWnd& window, const CListCtrl& list, const char* question);

// Closes the shared recordset, then, guarded, opens it on the change, reloads the list and
// shows "操作成功"; a failure of the guarded part shows "操作失败" and leaves its line in the
// window's category, under the command's name.
void ChangeAndReload(const BoundStatement& change, const LogCategory& category, const char* command,
                     const std::function<void()>& reload);
