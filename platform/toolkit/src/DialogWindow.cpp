/*
 * Builds a window of Qt widgets from a dialog template and passes what happens in it to the
 * CDialog behind it. The constructor sets font and size, then makes, tags and places the controls.
 * Clicks, Enter, Escape, double-clicks and the close box all end in deliver(), which runs the
 * dialog's handler under the guard; painting uses the guard directly, to put off its message box.
 * Once release() has cleared the dialog pointer, events are dropped.
 */
#include "DialogWindow.h"

#include <limits>

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "ControlLabel.h"
#include "Dialog.h"
#include "DialogTemplate.h"
#include "DialogUnits.h"
#include "HandlerGuard.h"
#include "ListView.h"
#include "WndImpl.h"

namespace {

QWidget* makeControl(const ControlTemplate& control, DialogWindow& parent)
{
    const QString text = QString::fromUtf8(control.text ? control.text : "");
    switch (control.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(text, &parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        return label;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, &parent);
        // The templates set no limit, so neither the program's text nor typing is cut at the
        // widget's default of 32,767 characters.
        edit->setMaxLength(std::numeric_limits<int>::max());
        if (control.style & ES_PASSWORD)
            edit->setEchoMode(QLineEdit::Password);
        return edit;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(text, &parent);
        // Inside a QDialog a push button is auto-default unless told otherwise; Enter is decided
        // in keyPressEvent() instead.
        button->setAutoDefault(false);
        const int id = control.id;
        QObject::connect(button, &QPushButton::clicked, &parent,
                         [&parent, id] { parent.runCommand(id); });
        return button;
    }
    case ControlKind::ComboBox:
        return new QComboBox(&parent);
    case ControlKind::ListView: {
        auto* list = new ListView(&parent);
        const int id = control.id;
        list->onDoubleClick = [&parent, id] {
            parent.notify(NM_DBLCLK, id);
        };
        return list;
    }
    }
    return nullptr;
}

// A combo box's template height includes its dropped-down list; the box itself is as high
// as its font makes it.
void placeControl(QWidget* widget, const ControlTemplate& control, const DialogBaseUnits& base)
{
    QRect area = DialogUnitsToPixels(base, control.x, control.y, control.cx, control.cy);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const int field = combo->sizeHint().height();
        const int item = std::max(1, combo->fontMetrics().height());
        // The list gets what the template height leaves below the field: 100 pixels with a field
        // of 24 and a font height of 15 show 76 / 15 = 5 items. A template height smaller than the
        // field still gives one.
        combo->setMaxVisibleItems(std::max(1, (area.height() - field) / item));
        area.setHeight(field);
    }
    widget->setGeometry(area);
}

} // namespace

DialogWindow::DialogWindow(CDialog& dialog, const DialogTemplate& dialogTemplate, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_dialog(&dialog), m_templateId(dialogTemplate.id)
{
    setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    // The font must be set before anything is measured: the base units come from it, and the
    // controls made later inherit it, which decides a combo box's height.
    setFont(TemplateFont(dialogTemplate.fontFace, dialogTemplate.pointSize));
    const DialogBaseUnits base = BaseUnitsOf(font());
    setFixedSize(DialogUnitsToPixels(base, 0, 0, dialogTemplate.cx, dialogTemplate.cy).size());
    setProperty("templateId", dialogTemplate.id);
    buildControls(dialogTemplate);
}

void DialogWindow::buildControls(const DialogTemplate& dialogTemplate)
{
    const DialogBaseUnits base = BaseUnitsOf(font());
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = makeControl(control, *this);
        // The id and style stay on the widget as properties, and defaultCommand() reads them back
        // to find the default button.
        widget->setProperty("controlId", control.id);
        widget->setProperty("controlStyle", static_cast<uint>(control.style));
        widget->setFocusPolicy((control.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
        placeControl(widget, control, base);
    }
    nameFieldsAfterLabels();
}

// A field takes its accessible name from its label, which a screen reader also finds as the
// field's label; otherwise an edit or a combo box is read out as a bare "text".
void DialogWindow::nameFieldsAfterLabels()
{
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QWidget* field = controls[i];
        if (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QComboBox*>(field))
            continue;
        if (QLabel* label = LabelOf(controls, i)) {
            field->setAccessibleName(label->text());
            label->setBuddy(field);
        }
    }
}

// The first push button with the default style gives the command for Enter; a template without one
// falls back to IDOK.
int DialogWindow::defaultCommand() const
{
    for (const QWidget* child : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        if (child->property("controlStyle").toUInt() & BS_DEFPUSHBUTTON)
            return child->property("controlId").toInt();
    }
    return IDOK;
}

void DialogWindow::runCommand(int id)
{
    deliver({m_templateId, "WM_COMMAND", id}, [id](CDialog& dialog) { dialog.RunCommand(id); });
}

void DialogWindow::notify(UINT code, int id)
{
    deliver({m_templateId, "WM_NOTIFY", id, static_cast<int>(code)}, [code, id](CDialog& dialog) {
        // The header lives on the stack and the message carries its address, so a handler may use
        // it only until SendMessage returns.
        NMHDR header{static_cast<UINT>(id), code};
        dialog.SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
    });
}

void DialogWindow::release()
{
    m_dialog = nullptr;
}

void DialogWindow::deliver(const HandlerEvent& event, const std::function<void(CDialog&)>& handler)
{
    // The pointer is read once, before the handler runs, so a release() made by the handler stops
    // later events but not the one in progress.
    if (CDialog* dialog = m_dialog)
        RunHandler(event, [&handler, dialog] { handler(*dialog); });
}

void DialogWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused button takes Enter itself, through the same clicked connection as the mouse;
        // with the focus elsewhere the default command runs.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            runCommand(defaultCommand());
        return;
    case Qt::Key_Escape:
        runCommand(IDCANCEL);
        return;
    default:
        // Goes to QWidget and not to QDialog, whose own key handling could reject the dialog or
        // press a button without the CDialog being asked.
        QWidget::keyPressEvent(event);
    }
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from hiding the window; whether it closes is left to the
    // dialog's WM_CLOSE handler.
    event->ignore();
    deliver({m_templateId, "WM_CLOSE"}, [](CDialog& dialog) { dialog.SendMessage(WM_CLOSE); });
}

void DialogWindow::paintEvent(QPaintEvent*)
{
    CDialog* dialog = m_dialog;
    if (!dialog)
        return;
    QPainter painter(this);
    // The painter is lent to the dialog for this one message. HandlerSucceeded() catches what the
    // handler throws, so the pointer is cleared after a failure too and does not outlive the local
    // painter.
    dialog->impl().painter = &painter;
    const bool painted =
        HandlerSucceeded({m_templateId, "WM_PAINT"}, [dialog] { dialog->SendMessage(WM_PAINT); });
    dialog->impl().painter = nullptr;
    // A modal box must not open in the middle of painting: it follows once the paint is over.
    if (!painted)
        QTimer::singleShot(0, this, &ShowHandlerFailure);
}
