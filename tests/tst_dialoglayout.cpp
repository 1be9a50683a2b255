// Each dialog on screen: its controls' kinds and texts, its font, its size and some controls'
// rectangles in pixels, worked out by hand from the font's base units, and the tab order.
// Each dialog is also rendered to a PNG beside the test program, for a look by eye.

#include <span>
#include <string_view>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "Dialog.h"
#include "MessageBoxRecorder.h"
#include "NativeWidget.h"
#include "Resource.h"
#include "TestRun.h"
#include "WinApp.h"

namespace {

// What a user meets in a control beyond its text: whether Tab stops at it, whether it shows
// its characters masked.
constexpr unsigned kPlain = 0;
constexpr unsigned kTabStop = 1;
constexpr unsigned kMasked = 2;

struct ExpectedControl
{
    const char* kind;
    const char* text;
    unsigned traits;
};

struct ExpectedDialog
{
    unsigned id;
    const char* caption;
    std::span<const ExpectedControl> controls;
};

// Template 102, the article window.
constexpr ExpectedControl kArticleControls[] = {
    {"label", "文章标题:", kPlain},   {"edit", "", kTabStop},
    {"label", "文章内容:", kPlain},   {"edit", "", kTabStop},
    {"label", "文章作者:", kPlain},   {"edit", "", kTabStop},
    {"label", "文章类别:", kPlain},   {"combo box", "", kTabStop},
    {"list view", "", kTabStop},      {"button", "添加", kTabStop},
    {"button", "修改", kTabStop},     {"button", "删除", kTabStop},
    {"button", "退出", kTabStop},     {"button", "数据库配置", kTabStop},
    {"button", "类别编辑", kTabStop},
};

// Template 129, the settings window.
constexpr ExpectedControl kSettingsControls[] = {
    {"button", "确定", kTabStop},     {"button", "取消", kTabStop},
    {"label", "服务器名:", kPlain},   {"edit", "", kTabStop},
    {"label", "数据库名:", kPlain},   {"edit", "", kTabStop},
    {"label", "User:", kPlain},       {"edit", "", kTabStop},
    {"label", "Password:", kPlain},   {"edit", "", kTabStop | kMasked},
    {"button", "测试连接", kTabStop},
};

// Template 130, the category editor.
constexpr ExpectedControl kCategoryControls[] = {
    {"label", "类别名称", kPlain}, {"button", "添加", kTabStop}, {"edit", "", kTabStop},
    {"button", "编辑", kTabStop},  {"button", "删除", kTabStop}, {"list view", "List1", kTabStop},
};

const ExpectedDialog kDialogs[] = {
    {102, "Quillory", kArticleControls},
    {129, "对话", kSettingsControls},
    {130, "对话", kCategoryControls},
};

const ExpectedDialog& expectedDialog(unsigned id)
{
    for (const ExpectedDialog& dialog : kDialogs) {
        if (dialog.id == id)
            return dialog;
    }
    qFatal("no dialog %u in the test's table", id);
}

// The kind of control a user sees in the widget.
const char* kindOf(const QWidget* widget)
{
    if (qobject_cast<const QLabel*>(widget))
        return "label";
    if (qobject_cast<const QLineEdit*>(widget))
        return "edit";
    if (qobject_cast<const QPushButton*>(widget))
        return "button";
    if (qobject_cast<const QComboBox*>(widget))
        return "combo box";
    if (qobject_cast<const QAbstractItemView*>(widget))
        return "list view";
    return "?";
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

// The dialog's controls on screen, in template order.
QList<QWidget*> controlsOf(CDialog& dialog)
{
    return NativeWidget(dialog)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

} // namespace

class TestDialogLayout : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void controls_data();
    void controls();
    void layout_data();
    void layout();
    void pixelRectangles_data();
    void pixelRectangles();
    void centredOnScreenOrOverOwner();

private:
    // A box from a dialog is answered, not left open on screen, and fails the test.
    MessageBoxRecorder m_boxes;
};

void TestDialogLayout::cleanup()
{
    QCOMPARE(m_boxes.lines, QStringList());
}

void TestDialogLayout::controls_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::newRow("article window, 102") << 102u;
    QTest::newRow("settings window, 129") << 129u;
    QTest::newRow("category editor, 130") << 130u;
}

// Each control on screen is of the kind its template names, and a password field masks what
// is typed into it.
void TestDialogLayout::controls()
{
    QFETCH(unsigned, id);
    const ExpectedDialog& expected = expectedDialog(id);
    CWinApp app;
    CDialog dialog(id);
    dialog.Create();

    QStringList kinds;
    for (QWidget* widget : controlsOf(dialog)) {
        const auto* edit = qobject_cast<QLineEdit*>(widget);
        kinds << QString(kindOf(widget)) +
                     (edit && edit->echoMode() == QLineEdit::Password ? ", masked" : "");
    }
    QStringList expectedKinds;
    for (const ExpectedControl& control : expected.controls)
        expectedKinds << QString(control.kind) + (control.traits & kMasked ? ", masked" : "");
    QCOMPARE(kinds, expectedKinds);
}

void TestDialogLayout::layout_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QSize>("size");
    // 9 points at 96 dots an inch are 12 pixels; 10 points are 13.33, so 13.
    // Base units: 宋体 falls on AR PL UMing CN at 12 pixels: 52 letters 312 pixels wide, so
    // (312 / 26 + 1) / 2 = 6 across, and 12 high. System falls on Noto Sans CJK SC at 13
    // pixels: 391 pixels, so (15 + 1) / 2 = 8 across, and 19 high.
    // 320 x 200 units: 320 * 6 / 4 = 480, 200 * 12 / 8 = 300.
    QTest::newRow("article window, 102") << 102u << "AR PL UMing CN" << 12 << QSize(480, 300);
    // 187 x 94 units: 187 * 8 / 4 = 374, 94 * 19 / 8 = 223.25.
    QTest::newRow("settings window, 129") << 129u << "Noto Sans CJK SC" << 13 << QSize(374, 223);
    QTest::newRow("category editor, 130") << 130u << "Noto Sans CJK SC" << 13 << QSize(374, 223);
}

void TestDialogLayout::layout()
{
    QFETCH(unsigned, id);
    QFETCH(QString, face);
    QFETCH(int, pixelSize);
    QFETCH(QSize, size);
    const ExpectedDialog& expected = expectedDialog(id);
    CWinApp app;
    CDialog dialog(id);
    dialog.Create();
    QWidget* window = NativeWidget(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // The template's face reaches a real installed font of the right pixel height.
    QCOMPARE(QFontInfo(window->font()).family(), face);
    QCOMPARE(window->font().pixelSize(), pixelSize);
    QCOMPARE(window->windowTitle(), QString::fromUtf8(expected.caption));
    QCOMPARE(window->size(), size);
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));

    const QList<QWidget*> children = controlsOf(dialog);
    QCOMPARE(children.size(), static_cast<qsizetype>(expected.controls.size()));
    QList<QWidget*> tabStops;
    for (std::size_t i = 0; i < expected.controls.size(); ++i) {
        const ExpectedControl& control = expected.controls[i];
        QWidget* widget = children[static_cast<qsizetype>(i)];
        if (std::string_view(control.kind) != "list view" &&
            std::string_view(control.kind) != "combo box")
            QCOMPARE(textOf(widget), QString::fromUtf8(control.text));
        QVERIFY(widget->isVisible());
        if (control.traits & kTabStop)
            tabStops << widget;
        else
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
    }

    // The focus starts on the first tab stop, and Tab walks the rest in template order.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    for (QWidget* next : tabStops) {
        QTRY_COMPARE(QApplication::focusWidget(), next);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QTRY_COMPARE(QApplication::focusWidget(), tabStops.front());

    const QString picture = QString("dialog-%1.png").arg(id);
    QVERIFY(window->grab().save(picture));
}

void TestDialogLayout::pixelRectangles_data()
{
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<int>("control");
    QTest::addColumn<QRect>("rectangle");
    // x and width times the base unit across over 4, y and height times the one down over 8,
    // halves rounded up. 102: 6 and 12, so 1.5 times each; 129 and 130: 8 and 19.
    // 59, 12, 74, 14: 88.5, 18, 111, 21.
    QTest::newRow("102 title edit") << 102u << 1 << QRect(89, 18, 111, 21);
    // 23, 40, 37, 8: 34.5, 60, 55.5, 12.
    QTest::newRow("102 author label") << 102u << 4 << QRect(35, 60, 56, 12);
    // 180, 34, 66, 63: 270, 51, 99, 94.5; the height includes the dropped-down list.
    QTest::newRow("102 category box") << 102u << 7 << QRect(270, 51, 99, 95);
    // 16, 66, 289, 93: 24, 99, 433.5, 139.5.
    QTest::newRow("102 article list") << 102u << 8 << QRect(24, 99, 434, 140);
    // 29, 169, 50, 14: 43.5, 253.5, 75, 21.
    QTest::newRow("102 add button") << 102u << 9 << QRect(44, 254, 75, 21);
    // 130, 7, 50, 14: 260, 16.625, 100, 33.25.
    QTest::newRow("129 OK button") << 129u << 0 << QRect(260, 17, 100, 33);
    // 14, 42, 19, 8: 28, 99.75, 38, 19.
    QTest::newRow("129 user label") << 129u << 6 << QRect(28, 100, 38, 19);
    // 49, 59, 57, 12: 98, 140.125, 114, 28.5.
    QTest::newRow("129 password edit") << 129u << 9 << QRect(98, 140, 114, 29);
    // 54, 57, 40, 12: 108, 135.375, 80, 28.5.
    QTest::newRow("130 name edit") << 130u << 2 << QRect(108, 135, 80, 29);
    // 13, 2, 129, 53: 26, 4.75, 258, 125.875.
    QTest::newRow("130 category list") << 130u << 5 << QRect(26, 5, 258, 126);
}

void TestDialogLayout::pixelRectangles()
{
    QFETCH(unsigned, id);
    QFETCH(int, control);
    QFETCH(QRect, rectangle);
    CWinApp app;
    CDialog dialog(id);
    dialog.Create();
    const QList<QWidget*> children = controlsOf(dialog);
    QVERIFY(control < children.size());
    QWidget* widget = children[control];
    if (qobject_cast<QComboBox*>(widget)) {
        QCOMPARE(widget->geometry().topLeft(), rectangle.topLeft());
        QCOMPARE(widget->width(), rectangle.width());
        QVERIFY(widget->height() < rectangle.height());
    } else {
        QCOMPARE(widget->geometry(), rectangle);
    }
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

QUILLORY_TEST_MAIN(TestDialogLayout)
#include "tst_dialoglayout.moc"
