#include "MessageBox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "Centring.h"
#include "Dialog.h"
#include "WinApp.h"
#include "WndImpl.h"

namespace {

MessageBoxHook& hook()
{
    static MessageBoxHook installed;
    return installed;
}

QMessageBox::Icon iconFor(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box stands centred over its owner, or on the screen while the owner is not shown yet (a
// box from OnInitDialog); it is placed once its size is final.
class CentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        CentreWindow(this, parentWidget());
    }
};

// A box waits for the user, so it shows the arrow even while the program shows the wait
// cursor, which comes back once the box is gone.
class ArrowWhileShown
{
public:
    ArrowWhileShown() : m_overriding(QGuiApplication::overrideCursor() != nullptr)
    {
        if (m_overriding)
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    }
    ~ArrowWhileShown()
    {
        if (m_overriding)
            QGuiApplication::restoreOverrideCursor();
    }
    ArrowWhileShown(const ArrowWhileShown&) = delete;
    ArrowWhileShown& operator=(const ArrowWhileShown&) = delete;

private:
    bool m_overriding;
};

// The standard buttons read in simplified Chinese, like the rest of the interface.
int showOnScreen(const MessageBoxCall& call)
{
    const ArrowWhileShown arrow;
    QWidget* owner = call.owner ? call.owner->impl().widget.data() : nullptr;
    CentredMessageBox box(iconFor(call.type), QString::fromUtf8(call.caption.str()),
                          QString::fromUtf8(call.text.str()), QMessageBox::NoButton, owner);
    if ((call.type & MB_TYPEMASK) == MB_YESNO) {
        QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    box.setDefaultButton(box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole));
    box.exec();
    return IDOK;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook installed)
{
    hook() = std::move(installed);
}

int MessageBoxA(CWnd* owner, const char* text, const char* caption, UINT type)
{
    const MessageBoxCall call{owner, CString(text), CString(caption), type};
    return hook() ? hook()(call) : showOnScreen(call);
}

int AfxMessageBox(const char* text, UINT type)
{
    if ((type & MB_ICONMASK) == 0)
        type |= MB_ICONEXCLAMATION;
    const CWinApp* app = AfxGetApp();
    return MessageBoxA(GetActiveDialog(), text, app ? app->m_pszAppName : "", type);
}
