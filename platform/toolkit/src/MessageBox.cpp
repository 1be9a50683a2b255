#include "MessageBox.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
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
// that, so it widens to show its caption, as far as the screen allows. Qt sizes a box anew
// whenever its layout asks for it, also after it is shown, so the width is reserved in the
// layout itself, by a strut below the buttons, and every sizing keeps it; the box then takes
// its final size before it reaches the screen. It stands centred over its owner, or on the
// screen while the owner is not shown yet (a box from OnInitDialog).
class CentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        reserveCaptionWidth();
        QMessageBox::showEvent(event);
        // Qt keeps a box narrower than the screen by a margin of its own, which a caption
        // wider than that passes.
        const int width =
            std::min(std::max(this->width(), WidthForCaption(*this)), widthOfScreen(*this));
        if (width != this->width())
            setFixedSize(width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                              : height());
        CentreWindow(this, parentWidget());
    }

private:
    void reserveCaptionWidth()
    {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!grid || m_strut)
            return;
        const QMargins margins = grid->contentsMargins();
        const int width = std::min(WidthForCaption(*this), widthOfScreen(*this)) - margins.left() -
                          margins.right();
        m_strut = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        grid->addItem(m_strut, grid->rowCount(), 0, 1, grid->columnCount());
    }

    QSpacerItem* m_strut = nullptr;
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
