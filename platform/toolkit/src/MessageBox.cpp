#include "MessageBox.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "CaptionWidth.h"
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

// The widest that the box may be for its frame to stay on the screen.
int widthOfScreen(const QWidget& box)
{
    const QMargins frame = box.windowHandle() ? box.windowHandle()->frameMargins() : QMargins();
    return box.screen()->availableGeometry().width() - frame.left() - frame.right();
}

// A box is sized to its text and buttons, and a window manager cuts a caption wider than
// that, so it widens to show its caption, as far as the screen allows. The box sizes itself
// anew whenever its layout, font or style changes, also after it is shown, so it widens each
// time. It stands centred over its owner, or on the screen while the owner is not shown yet
// (a box from OnInitDialog), once its size is final.
class CentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        fitCaption();
        CentreWindow(this, parentWidget());
    }

    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            if (isVisible() && fitCaption())
                CentreWindow(this, parentWidget());
            break;
        default:
            break;
        }
        return handled;
    }

private:
    // Whether the box took another size.
    bool fitCaption()
    {
        const int width =
            std::min(std::max(this->width(), WidthForCaption(*this)), widthOfScreen(*this));
        if (width == this->width())
            return false;
        // Narrower, the text may take more lines.
        const int lines =
            layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : height();
        setFixedSize(width, std::max(height(), lines));
        return true;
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

// The buttons' texts as the system shows them, in the language of the system the program is
// made for.
constexpr struct
{
    int answer;
    const char* text;
} kButtonTexts[] = {{IDYES, "是"}, {IDNO, "否"}, {IDOK, "确定"}};

QString buttonText(int answer)
{
    for (const auto& button : kButtonTexts) {
        if (button.answer == answer)
            return QString::fromUtf8(button.text);
    }
    return {};
}

int showOnScreen(const MessageBoxCall& call)
{
    const ArrowWhileShown arrow;
    QWidget* owner = call.owner ? call.owner->impl().widget.data() : nullptr;
    CentredMessageBox box(iconFor(call.type), QString::fromUtf8(call.caption.str()),
                          QString::fromUtf8(call.text.str()), QMessageBox::NoButton, owner);
    if ((call.type & MB_TYPEMASK) == MB_YESNO) {
        QPushButton* yes = box.addButton(buttonText(IDYES), QMessageBox::YesRole);
        box.addButton(buttonText(IDNO), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    box.setDefaultButton(box.addButton(buttonText(IDOK), QMessageBox::AcceptRole));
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
