/*
 * Build creates the window from the template, enters the dialog in the list of open ones and runs
 * OnInitDialog; DoModal then blocks in exec and destroys the window, while Create shows it and
 * returns. RunCommand sends a command through the message map, and what the map leaves for IDOK or
 * IDCANCEL reaches OnOK or OnCancel by way of DefWindowProc; both finish in EndDialog. Release is
 * where window, list and object are parted, for modal and modeless dialogs alike.
 */
#include "Dialog.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "Centring.h"
#include "DialogWindow.h"
#include "HandlerGuard.h"
#include "ResourceModule.h"
#include "WinApp.h"
#include "WndImpl.h"

namespace {

// Kept in opening order, so the last entry is the topmost dialog.
std::vector<CDialog*>& openDialogs()
{
    static std::vector<CDialog*> dialogs;
    return dialogs;
}

QWidget* firstTabStop(QWidget* window)
{
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->focusPolicy() != Qt::NoFocus && child->isEnabled())
            return child;
    }
    return nullptr;
}

} // namespace

CWnd* GetActiveDialog()
{
    return openDialogs().empty() ? nullptr : openDialogs().back();
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    Destroy();
}

void CDialog::Build(bool modal)
{
    const DialogTemplate* found = FindDialogTemplate(m_templateId);
    if (!found)
        throw std::invalid_argument("no dialog template");
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // A dialog may itself be the main window, and must not become its own owner.
    QWidget* ownerWidget = owner && owner != this ? owner->impl().widget.data() : nullptr;
    auto* window = new DialogWindow(*this, *found, ownerWidget);
    impl().widget = window;
    impl().style = found->style;
    window->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    // Entered before OnInitDialog runs, so that a message box raised there already finds this
    // dialog as its owner.
    openDialogs().push_back(this);
    // A failing OnInitDialog is reported, and the dialog opens with what it set up.
    BOOL placeFocus = TRUE;
    RunHandler({m_templateId, "OnInitDialog"},
               [this, &placeFocus] { placeFocus = OnInitDialog(); });
    // FALSE from OnInitDialog means it has placed the focus itself. If it throws, the assignment
    // is skipped and the initial TRUE stands.
    if (placeFocus) {
        if (QWidget* focus = firstTabStop(window))
            focus->setFocus(Qt::TabFocusReason);
    }
    CentreWindow(window, ownerWidget);
}

// Can be called again after the window is gone: the erase then finds nothing and the result is
// null. The destructor relies on this after EndDialog or DoModal. The caller takes over deleting
// the returned window.
DialogWindow* CDialog::Release()
{
    auto& dialogs = openDialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
    auto* window = static_cast<DialogWindow*>(impl().widget.data());
    impl().widget = nullptr;
    if (window)
        window->release();
    return window;
}

void CDialog::Destroy()
{
    delete Release();
}

std::intptr_t CDialog::DoModal()
{
    Build(true);
    const int result = static_cast<QDialog*>(impl().widget.data())->exec();
    Destroy();
    return result;
}

BOOL CDialog::Create()
{
    Build(false);
    // OnInitDialog may have ended the dialog already.
    if (!impl().widget)
        return FALSE;
    impl().widget->show();
    return TRUE;
}

void CDialog::EndDialog(int result)
{
    auto* window = static_cast<QDialog*>(impl().widget.data());
    // For a modal dialog done only makes exec return with the result; DoModal still needs the
    // window until then and deletes it itself.
    if (window && window->isModal()) {
        window->done(result);
        return;
    }
    // A modeless window is destroyed, once control has left it: the call may come from one of
    // its own controls.
    if (DialogWindow* released = Release()) {
        released->setResult(result);
        released->hide();
        released->deleteLater();
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::RunCommand(int id)
{
    SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED));
}

void CDialog::OnOK()
{
    // The controls are read first, because EndDialog takes the window away from a modeless dialog.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return 0;
        }
    }
    if (message == WM_CLOSE) {
        // Closing goes through RunCommand instead of calling OnCancel directly, so that a handler
        // in the message map for IDCANCEL gets the close box as well.
        RunCommand(IDCANCEL);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
