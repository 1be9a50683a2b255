// Every dialog as its template lays it out: caption, size, each control's place in dialog
// units converted with the template font, and the tab order. Each dialog is also rendered to a
// PNG beside the test program, for a look by eye.

#include <cmath>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "Dialog.h"
#include "NativeWidget.h"
#include "Resource.h"
#include "ResourceModule.h"
#include "WinApp.h"

namespace {

int scaled(int units, int base, int divisor)
{
    return static_cast<int>(std::lround(static_cast<double>(units) * base / divisor));
}

struct BaseUnits
{
    int x;
    int y;
};

// The platform's rule: the average width of the 52 Latin letters, rounded, and the height.
BaseUnits baseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect expectedRect(const BaseUnits& base, const ControlTemplate& control)
{
    return {scaled(control.x, base.x, 4), scaled(control.y, base.y, 8),
            scaled(control.cx, base.x, 4), scaled(control.cy, base.y, 8)};
}

QString textOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    return {};
}

} // namespace

class TestDialogLayout : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void centredOnScreenOrOverOwner();
};

void TestDialogLayout::layout_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("article window, 102") << IDD_QUILLORY_DIALOG << "AR PL UMing CN" << 12;
    QTest::newRow("settings window, 129") << IDD_DATABASECONFIG_DIALOG << "Noto Sans CJK SC" << 13;
    QTest::newRow("category editor, 130") << IDD_CATEGORY_DIALOG << "Noto Sans CJK SC" << 13;
}

void TestDialogLayout::layout()
{
    QFETCH(unsigned, id);
    QFETCH(QString, face);
    QFETCH(int, pixelSize);
    CWinApp app;
    const DialogTemplate& plan = *FindDialogTemplate(id);
    CDialog dialog(id);
    dialog.Create();
    QWidget* window = NativeWidget(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // The template's face reaches a real installed font of the right pixel height.
    QCOMPARE(QFontInfo(window->font()).family(), face);
    QCOMPARE(window->font().pixelSize(), pixelSize);
    const BaseUnits base = baseUnits(window->font());
    QVERIFY(base.x > 0 && base.y > 0);

    QCOMPARE(window->windowTitle(), QString::fromUtf8(plan.caption));
    QCOMPARE(window->size(), QSize(scaled(plan.cx, base.x, 4), scaled(plan.cy, base.y, 8)));
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));

    const QList<QWidget*> children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(children.size(), static_cast<qsizetype>(plan.controls.size()));
    QList<QWidget*> tabStops;
    for (std::size_t i = 0; i < plan.controls.size(); ++i) {
        const ControlTemplate& control = plan.controls[i];
        QWidget* widget = children[static_cast<qsizetype>(i)];
        const QString name = QString("control %1 (%2)").arg(i).arg(control.id);
        const QRect expected = expectedRect(base, control);
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The template's height includes the dropped-down list.
            QCOMPARE(widget->geometry().topLeft(), expected.topLeft());
            QCOMPARE(widget->width(), expected.width());
            QVERIFY2(widget->height() < expected.height(), qPrintable(name));
            QVERIFY(combo->maxVisibleItems() >= 1);
        } else {
            QVERIFY2(widget->geometry() == expected, qPrintable(name + QString(": %1,%2 %3x%4")
                                                                           .arg(widget->x())
                                                                           .arg(widget->y())
                                                                           .arg(widget->width())
                                                                           .arg(widget->height())));
        }
        if (control.kind != ControlKind::ListView && control.kind != ControlKind::ComboBox)
            QCOMPARE(textOf(widget), QString::fromUtf8(control.text));
        QVERIFY(widget->isVisible());
        if (control.style & WS_TABSTOP)
            tabStops << widget;
        else
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
    }

    // The focus starts on the first tab stop, and Tab walks the rest in template order.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    for (QWidget* expected : tabStops) {
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QTRY_COMPARE(QApplication::focusWidget(), tabStops.front());

    const QString picture = QString("dialog-%1.png").arg(id);
    QVERIFY(window->grab().save(picture));
}

void TestDialogLayout::centredOnScreenOrOverOwner()
{
    CWinApp app;
    CDialog main(IDD_QUILLORY_DIALOG);
    main.Create();
    QWidget* mainWindow = NativeWidget(main);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Within a few pixels: the frame is not known before the window is first shown.
    const auto near = [](QPoint a, QPoint b) {
        return (a - b).manhattanLength() <= 6;
    };
    QVERIFY(near(mainWindow->geometry().center(), screen.center()));

    app.m_pMainWnd = &main;
    CDialog editor(IDD_CATEGORY_DIALOG);
    editor.Create();
    QWidget* editorWindow = NativeWidget(editor);
    QCOMPARE(editorWindow->parentWidget(), mainWindow);
    QVERIFY(near(editorWindow->geometry().center(), mainWindow->geometry().center()));
    app.m_pMainWnd = nullptr;
}

QTEST_MAIN(TestDialogLayout)
#include "tst_dialoglayout.moc"
