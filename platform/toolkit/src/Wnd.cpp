/*
 * Puts the window interface on top of Qt widgets. Each CWnd refers to its widget through a
 * QPointer, which turns null when Qt deletes the widget, so the calls test it first. Controls are
 * found by id among a dialog's direct children, either by GetDlgItem, which keeps a wrapper of its
 * own, or by DDX_Control, which binds the caller's object. SendMessage offers a message to
 * Dispatch and falls back on DefWindowProc, while UpdateData runs DoDataExchange in the direction
 * that its flag gives.
 */
#include "Wnd.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "Icon.h"
#include "MessageBox.h"
#include "WndImpl.h"

namespace {

// Each kind of control keeps its text elsewhere, so the kinds are tried in turn. Any other widget
// has a text only if it is a window, namely its title.
QString widgetText(const QWidget* widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return button->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    return widget->isWindow() ? widget->windowTitle() : QString();
}

// An edit shows the beginning of a text that the program puts in.
void setWidgetText(QWidget* widget, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QPushButton*>(widget))
        button->setText(text);
    else if (widget->isWindow())
        widget->setWindowTitle(text);
}

// Makes window stand for the dialog's control, with the control's template style.
void attachControl(CWnd::Impl& window, QWidget* control, int id)
{
    window.widget = control;
    window.id = id;
    window.style = control ? control->property("controlStyle").toUInt() : 0;
}

} // namespace

QWidget* FindControl(QWidget* dialog, int id)
{
    if (!dialog)
        return nullptr;
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A missing property reads as 0, so isValid keeps a child without an id from being taken
        // for control 0. Where children share an id, the first one is returned.
        if (child->property("controlId").toInt() == id && child->property("controlId").isValid())
            return child;
    }
    return nullptr;
}

LONG RECT::Width() const
{
    return right - left;
}

LONG RECT::Height() const
{
    return bottom - top;
}

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{}

CWnd::CWnd() : m_impl(std::make_unique<Impl>()) {}

CWnd::~CWnd() = default;

CWnd::Impl& CWnd::impl() const
{
    return *m_impl;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    QWidget* control = FindControl(m_impl->widget, id);
    if (!control)
        return nullptr;
    // The wrapper is kept by id and owned by this window, so repeated calls return the same
    // object. It is attached on each call, since the widget behind the id may have changed.
    std::unique_ptr<CWnd>& item = m_items[id];
    if (!item)
        item = std::make_unique<CWnd>();
    attachControl(*item->m_impl, control, id);
    return item.get();
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    const CWnd* item = GetDlgItem(id);
    text = item ? item->GetWindowText() : CString();
    return text.GetLength();
}

void CWnd::SetDlgItemText(int id, const char* text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

void CWnd::SetWindowText(const char* text)
{
    if (m_impl->widget)
        setWidgetText(m_impl->widget, QString::fromUtf8(text ? text : ""));
}

CString CWnd::GetWindowText() const
{
    return m_impl->widget ? CString(widgetText(m_impl->widget).toStdString()) : CString();
}

DWORD CWnd::GetStyle() const
{
    return m_impl->style;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    // Bits are removed before others are added, so a bit in both ends up set: style 5 with remove
    // 1 and add 3 gives 7. OnStyleChanged runs only when the result differs.
    const DWORD style = (m_impl->style & ~remove) | add;
    if (style == m_impl->style)
        return FALSE;
    m_impl->style = style;
    OnStyleChanged();
    return TRUE;
}

BOOL CWnd::IsIconic() const
{
    return m_impl->widget && m_impl->widget->isMinimized();
}

void CWnd::GetClientRect(RECT* rect) const
{
    // A default QRect measures 0 by 0, so a window without a widget gets an empty rectangle.
    const QRect client = m_impl->widget ? m_impl->widget->rect() : QRect();
    *rect = {0, 0, client.width(), client.height()};
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    HICON& slot = big ? m_impl->bigIcon : m_impl->smallIcon;
    const HICON previous = slot;
    slot = icon;
    if (m_impl->widget) {
        // The widget has one icon for both slots, so it is rebuilt from the two, and setting one
        // size keeps the other.
        QIcon combined;
        for (const HICON part : {m_impl->bigIcon, m_impl->smallIcon}) {
            for (const QSize& size : IconOf(part).availableSizes())
                combined.addPixmap(IconOf(part).pixmap(size));
        }
        m_impl->widget->setWindowIcon(combined);
    }
    return previous;
}

HICON CWnd::GetIcon(BOOL big) const
{
    return big ? m_impl->bigIcon : m_impl->smallIcon;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    UINT code = 0;
    int id = 0;
    // A command packs the control id in the low word and the code in the high word: 0x000103F2 is
    // code 1 from control 1010. A notification has both in the header that lParam points to. Other
    // messages are dispatched with 0 for both.
    if (message == WM_COMMAND) {
        id = LOWORD(wParam);
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        id = static_cast<int>(header->idFrom);
        code = header->code;
    }
    LRESULT result = 0;
    if (Dispatch(message, code, id, wParam, lParam, &result))
        return result;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM)
{
    // For this message wParam carries a QPainter pointer, and the result 1 says that the
    // background has been filled.
    if (message == WM_ICONERASEBKGND && wParam && m_impl->widget) {
        auto* painter = reinterpret_cast<QPainter*>(wParam);
        painter->fillRect(m_impl->widget->rect(), m_impl->widget->palette().window());
        return 1;
    }
    return 0;
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type)
{
    return MessageBoxA(this, text, caption ? caption : "", type);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::OnStyleChanged() {}

void CWnd::OnPaint()
{
    // The toolkit paints the window's background and its controls itself.
}

int GetSystemMetrics(int index)
{
    return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control)
{
    QWidget* found = FindControl(exchange->m_pDlgWnd->impl().widget, id);
    // The exchange runs at every UpdateData. A control already bound is left alone, or its style
    // would fall back to the template's and lose later changes.
    if (control.impl().widget == found)
        return;
    attachControl(control.impl(), found, id);
    control.OnStyleChanged();
}

void DDX_Text(CDataExchange* exchange, int id, CString& value)
{
    CWnd* control = exchange->m_pDlgWnd->GetDlgItem(id);
    if (!control)
        return;
    if (exchange->m_bSaveAndValidate)
        value = control->GetWindowText();
    else
        control->SetWindowText(value);
}

QWidget* NativeWidget(const CWnd& window)
{
    return window.impl().widget.data();
}
