// The program's windows and message boxes under a real X server and window manager, as a user
// sees them: every title bar has room for its caption in the window manager's own title font,
// every box keeps its text, icon, buttons, owner and place, and no window or control cuts its
// text. The program makes its own X server (Xvfb) and starts the window manager named by
// QUILLORY_TEST_WINDOW_MANAGER (openbox by default, or xfwm4) at the scale QUILLORY_TEST_SCALE
// (1 by default, or 2: the screen's resolution and its Xft.dpi resource doubled, as a desktop
// set to twice the size has them, which the window manager's fonts and Qt's scale follow). With
// QUILLORY_TEST_SCREENSHOTS naming a folder, the screen is saved there as each box comes up, for a
// look by eye.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "CategoryDlg.h"
#include "DatabaseConfigDlg.h"
#include "DialogControl.h"
#include "NativeWidget.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "QuilloryDlg.h"
#include "Resource.h"
#include "ScratchDatabase.h"
#include "ServerFrame.h"
#include "SettingsFile.h"
#include "SharedObjectsReset.h"
#include "TestRun.h"
#include "TitleFont.h"
#include "XSession.h"

namespace {

// What a title bar needs beside its caption at scale 1: the window's icon and three buttons.
constexpr int kTitleBarRoom = 100;
// How long a box may take to come up framed.
constexpr int kBoxTimeout = 10000;

QString windowManager()
{
    const QString named = qEnvironmentVariable("QUILLORY_TEST_WINDOW_MANAGER");
    return named.isEmpty() ? "openbox" : named;
}

int scale()
{
    return std::max(1, qEnvironmentVariableIntValue("QUILLORY_TEST_SCALE"));
}

int dpi()
{
    return 96 * scale();
}

QString iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
        return "information";
    case QMessageBox::Warning:
        return "exclamation";
    case QMessageBox::NoIcon:
        return "no icon";
    default:
        return "other";
    }
}

// The texts of the window's labels and buttons that do not fit their rectangles, and its
// controls that reach out of it.
QStringList cutControls(const QWidget& window)
{
    QStringList cut;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisible())
            continue;
        const QRect inWindow(child->mapTo(&window, QPoint()), child->size());
        if (!window.rect().contains(inWindow))
            cut << QString("%1 \"%2\" reaches out of the window")
                       .arg(child->metaObject()->className(), child->accessibleName());
        if (const auto* label = qobject_cast<const QLabel*>(child)) {
            if (label->text().isEmpty())
                continue;
            const QRect room = label->contentsRect();
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect text = label->fontMetrics().boundingRect(room, flags, label->text());
            if (!room.contains(text))
                cut << QString("label \"%1\": %2x%3 in %4x%5")
                           .arg(label->text())
                           .arg(text.width())
                           .arg(text.height())
                           .arg(room.width())
                           .arg(room.height());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            const QString text = QString(button->text()).remove('&');
            const int width = button->fontMetrics().horizontalAdvance(text);
            if (width > button->contentsRect().width())
                cut << QString("button \"%1\": %2 wide in %3")
                           .arg(text)
                           .arg(width)
                           .arg(button->contentsRect().width());
        }
    }
    return cut;
}

// The window as the X server and the window manager show it.
struct ShownWindow
{
    QString caption;
    ServerFrame server;
    QStringList cut;
};

ShownWindow shownWindow(QWidget& window)
{
    return {window.windowTitle(), ServerFrameOf(window.winId()), cutControls(window)};
}

// Framed by the window manager at the size that Qt gave it.
bool settled(const QWidget& window, const ServerFrame& server)
{
    const int width = static_cast<int>(std::lround(window.width() * window.devicePixelRatio()));
    return server.hasExtents && !server.frame.isNull() && server.window.width() == width &&
           server.frame.width() ==
               server.window.width() + server.extents.left() + server.extents.right();
}

struct ShownBox
{
    bool seen = false;
    // Closed by a click on the answer's button.
    bool answered = false;
    QString text;
    QString icon;
    QStringList buttons;
    QString owner;
    ShownWindow window;
    // The frame of its owner on the root window, or the whole screen for a box without one.
    QRect over;
};

void saveScreen(const QString& caption)
{
    const QString folder = qEnvironmentVariable("QUILLORY_TEST_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const QString name = QString("%1-%2-scale%3.png")
                             .arg(QTest::currentTestFunction(), windowManager())
                             .arg(scale());
    // The root window, with the window manager's frames and titles on it.
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name);
    qInfo("%s: %s", qPrintable(caption), qPrintable(folder + "/" + name));
}

ShownBox noteBox(QMessageBox& box)
{
    ShownBox shown;
    shown.seen = true;
    shown.text = box.text();
    shown.icon = iconName(box.icon());
    QList<QAbstractButton*> buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    for (const QAbstractButton* button : buttons)
        shown.buttons << button->text();
    QWidget* owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    shown.owner = owner ? owner->windowTitle() : "none";
    shown.window = shownWindow(box);
    shown.over = owner ? ServerFrameOf(owner->winId()).frame
                       : QRect(QPoint(), box.screen()->geometry().size() * box.devicePixelRatio());
    return shown;
}

// Waits for the next message box to come up framed, notes it, and answers it as a user does,
// with a click on the button with the text; a box that does not settle in time is noted as
// unseen and closed, so that the test goes on to fail on it.
class BoxWatcher : public QObject
{
public:
    BoxWatcher(ShownBox& shown, QString answer) : m_shown(shown), m_answer(std::move(answer))
    {
        m_deadline.start();
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }

private:
    void look()
    {
        QMessageBox* box = shownBox();
        if (!box)
            return;
        const ServerFrame server = ServerFrameOf(box->winId());
        // Twice alike, so that a box still being sized anew is not taken for its last size.
        const bool steady = settled(*box, server) && server.frame == m_last;
        m_last = server.frame;
        if (!steady && m_deadline.elapsed() < kBoxTimeout)
            return;
        m_timer.stop();
        if (steady) {
            m_shown = noteBox(*box);
            saveScreen(box->windowTitle());
        }
        for (QAbstractButton* button : box->buttons()) {
            if (steady && button->text() == m_answer)
                QTest::mouseClick(button, Qt::LeftButton);
        }
        m_shown.answered = !box->isVisible();
        if (box->isVisible())
            box->done(0);
    }

    static QMessageBox* shownBox()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    ShownBox& m_shown;
    QString m_answer;
    QTimer m_timer;
    QElapsedTimer m_deadline;
    QRect m_last;
};

} // namespace

class TestWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startupConnectionFailure();
    void addPrompt();
    void deleteQuestion();
    void articleWindowBox();
    void categoryEditorBox();
    void settingsWindowBox();

private:
    void verifyTitleRoom(const ShownWindow& shown);
    void verifyBox(const ShownBox& box, const QString& caption, const QString& text,
                   const QString& icon, const QStringList& buttons, const QString& owner);
    void verifyWindow(QWidget& window);
    CQuilloryDlg& openArticleWindow();

    TitleFont m_titleFont;
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<CQuilloryDlg> m_articles;
};

void TestWindowManager::initTestCase()
{
    m_titleFont = ConfiguredTitleFont(windowManager());
    QVERIFY2(!m_titleFont.family.isEmpty() && m_titleFont.points > 0,
             qPrintable("no title font in " + m_titleFont.source));
    qInfo("%s draws titles in %s %g pt%s, from %s, at %d dpi; Qt's scale is %g",
          qPrintable(windowManager()), qPrintable(m_titleFont.family), m_titleFont.points,
          m_titleFont.bold ? " bold" : "", qPrintable(m_titleFont.source), dpi(),
          QGuiApplication::primaryScreen()->devicePixelRatio());
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), qreal(scale()));
}

void TestWindowManager::init()
{
    ResetSharedObjects();
    m_db = std::make_unique<ScratchDatabase>();
}

void TestWindowManager::cleanup()
{
    m_articles.reset();
    ResetSharedObjects();
    m_db.reset();
    QFile::remove(QString::fromStdString(SettingsFilePath(ProgramFolder()).str()));
}

// The window manager's title bar holds the caption in its own font beside its icon and
// buttons, and the frame stays on the screen.
void TestWindowManager::verifyTitleRoom(const ShownWindow& shown)
{
    const int caption = CaptionWidth(m_titleFont, dpi(), shown.caption);
    const int needed = caption + kTitleBarRoom * scale();
    QVERIFY2(shown.server.frame.width() >= needed,
             qPrintable(QString("\"%1\": a frame %2 wide, where the caption is %3 wide in %4")
                            .arg(shown.caption)
                            .arg(shown.server.frame.width())
                            .arg(caption)
                            .arg(m_titleFont.family)));
    const QRect screen(QPoint(), QGuiApplication::primaryScreen()->geometry().size() *
                                     QGuiApplication::primaryScreen()->devicePixelRatio());
    QVERIFY2(screen.contains(shown.server.frame), qPrintable(shown.caption));
    QVERIFY2(shown.cut.isEmpty(), qPrintable(shown.cut.join("; ")));
}

void TestWindowManager::verifyBox(const ShownBox& box, const QString& caption, const QString& text,
                                  const QString& icon, const QStringList& buttons,
                                  const QString& owner)
{
    QVERIFY2(box.seen, "no box came up framed by the window manager");
    QVERIFY2(box.answered, "the box stayed open after a click on its button");
    QCOMPARE(box.window.caption, caption);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, buttons);
    QCOMPARE(box.owner, owner);
    verifyTitleRoom(box.window);
    if (QTest::currentTestFailed())
        return;
    // Centred over its owner, or on the screen; the frame's top and bottom may differ.
    const QPoint offset = box.window.server.frame.center() - box.over.center();
    QVERIFY2(std::abs(offset.x()) <= 2 * scale() &&
                 std::abs(offset.y()) <= box.window.server.extents.top(),
             qPrintable(
                 QString("%1 off centre by %2, %3").arg(caption).arg(offset.x()).arg(offset.y())));
}

void TestWindowManager::verifyWindow(QWidget& window)
{
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(settled(window, ServerFrameOf(window.winId())), kBoxTimeout);
    verifyTitleRoom(shownWindow(window));
}

CQuilloryDlg& TestWindowManager::openArticleWindow()
{
    m_db->writeSettingsFile(ProgramFolder());
    theApp.ConnectDatabase();
    m_articles = std::make_unique<CQuilloryDlg>();
    m_articles->Create();
    return *m_articles;
}

// The first box of a start without a database: no owner, centred on the screen.
void TestWindowManager::startupConnectionFailure()
{
    m_db->database = "/nonexistent/folder/none.db";
    m_db->writeSettingsFile(ProgramFolder());
    ShownBox shown;
    const BoxWatcher watcher(shown, "确定");
    theApp.ConnectDatabase();
    verifyBox(shown, "数据库连接失败", "请检查系统配置信息", "no icon", {"确定"}, "none");
}

void TestWindowManager::addPrompt()
{
    m_db->addCategory("散文");
    CQuilloryDlg& window = openArticleWindow();
    QWidget& shownWindow = *NativeWidget(window);
    verifyWindow(shownWindow);
    window.GetDlgItem(IDC_EDIT_TITLE)->SetWindowText("静夜思");
    window.GetDlgItem(IDC_EDIT_CONTENT)->SetWindowText("床前明月光");
    window.GetDlgItem(IDC_EDIT_AUTHOR)->SetWindowText("李白");
    window.m_comboCategory.SetCurSel(0);
    ShownBox shown;
    const BoxWatcher watcher(shown, "确定");
    ClickDialogControl(window, IDC_BUTTON_ADD);
    verifyBox(shown, "提示", "操作成功.", "information", {"确定"}, "Quillory");
}

void TestWindowManager::deleteQuestion()
{
    m_db->addArticle("静夜思", "床前明月光", "李白", m_db->addCategory("散文"));
    CQuilloryDlg& window = openArticleWindow();
    verifyWindow(*NativeWidget(window));
    auto* list = qobject_cast<QTableView*>(NativeWidget(window.m_listArticles));
    QTRY_COMPARE(list->model()->rowCount(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 1)).center());
    ShownBox shown;
    const BoxWatcher watcher(shown, "否");
    ClickDialogControl(window, IDC_BUTTON_DELETE);
    verifyBox(shown, "提示", "确实要删除数据吗?", "information", {"是", "否"}, "Quillory");
}

// The application box, with the program's name as its caption: 修改 with nothing typed.
void TestWindowManager::articleWindowBox()
{
    CQuilloryDlg& window = openArticleWindow();
    verifyWindow(*NativeWidget(window));
    ShownBox shown;
    const BoxWatcher watcher(shown, "确定");
    ClickDialogControl(window, IDC_BUTTON_MODIFY);
    verifyBox(shown, "tst_windowmanager", "信息不完整", "exclamation", {"确定"}, "Quillory");
}

void TestWindowManager::categoryEditorBox()
{
    m_db->writeSettingsFile(ProgramFolder());
    theApp.ConnectDatabase();
    CCategoryDlg editor;
    editor.Create();
    verifyWindow(*NativeWidget(editor));
    ShownBox shown;
    const BoxWatcher watcher(shown, "确定");
    ClickDialogControl(editor, IDC_BUTTON_CATEGORY_ADD);
    verifyBox(shown, "tst_windowmanager", "类别名称不能为空", "exclamation", {"确定"}, "对话");
}

void TestWindowManager::settingsWindowBox()
{
    m_db->database = "/nonexistent/folder/none.db";
    m_db->writeSettingsFile(ProgramFolder());
    CDatabaseConfigDlg settings;
    settings.Create();
    verifyWindow(*NativeWidget(settings));
    ShownBox shown;
    const BoxWatcher watcher(shown, "确定");
    ClickDialogControl(settings, IDC_BUTTON_TEST_CONNECTION);
    verifyBox(shown, "tst_windowmanager", "请检查系统配置信息,数据库连接失败!", "exclamation",
              {"确定"}, "对话");
}

// The X server and the window manager come first: the application opens its windows on them.
int main(int argc, char** argv)
{
    const XSession session(windowManager().toStdString(), dpi());
    if (!session.failure().empty()) {
        std::fprintf(stderr, "tst_windowmanager: %s: %s\n", qPrintable(windowManager()),
                     session.failure().c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    TestWindowManager test;
    return RunTests(test, argc, argv);
}

#include "tst_windowmanager.moc"
