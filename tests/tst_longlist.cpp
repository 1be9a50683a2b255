// A long article list, as long as a test run can afford: the window opens with every row, and
// the last row can be reached and picked by keyboard and by mouse. How fast this is at a
// million articles is measured by bench/bench_bigwindow, not here.

#include <memory>

#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>

#include "ArticleWindowFixture.h"
#include "NativeWidget.h"
#include "Resource.h"
#include "TestRun.h"

namespace {

constexpr int kArticles = 20000;

// Article i (from 1) has the title "Title i", the content "Body i" and the author "Author i",
// all in the one category "Only".
void fillArticles(ScratchDatabase& db)
{
    db.addCategory("Only");
    db.fill("INSERT INTO Article (Title, Body, Author, CategoryId) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "SELECT 'Title ' || i, 'Body ' || i, 'Author ' || i, 1 FROM n");
}

// As a user who drags the scroll bar's handle down past its end.
void dragScrollBarToEnd(QScrollBar& bar)
{
    QStyleOptionSlider handle;
    handle.initFrom(&bar);
    handle.subControls = QStyle::SC_All;
    handle.orientation = bar.orientation();
    handle.minimum = bar.minimum();
    handle.maximum = bar.maximum();
    handle.sliderPosition = bar.sliderPosition();
    handle.sliderValue = bar.value();
    handle.singleStep = bar.singleStep();
    handle.pageStep = bar.pageStep();
    const QPoint grip =
        bar.style()
            ->subControlRect(QStyle::CC_ScrollBar, &handle, QStyle::SC_ScrollBarSlider, &bar)
            .center();
    const QPoint pastEnd(grip.x(), bar.height() + 40);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(&bar, (grip + pastEnd) / 2);
    QTest::mouseMove(&bar, pastEnd);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, pastEnd);
}

bool rowShown(QTableView& view, int row)
{
    const QRect cell = view.visualRect(view.model()->index(row, 1));
    return cell.isValid() && view.viewport()->rect().contains(cell);
}

} // namespace

class TestLongList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endKeyReachesAndMarksTheLastRow();
    void clickPicksTheLastRowAfterScrolling();

private:
    // The marked row's cells, then the edit fields after a double-click has copied it.
    void verifyLastRowPicked();

    std::unique_ptr<ArticleWindowFixture> m_fixture;
};

void TestLongList::init()
{
    m_fixture = std::make_unique<ArticleWindowFixture>();
    fillArticles(m_fixture->db());
    m_fixture->connect();
    m_fixture->open();
    QCOMPARE(m_fixture->list().model()->rowCount(), kArticles);
    QCOMPARE(m_fixture->window().m_listArticles.GetItemCount(), kArticles);
    QCOMPARE(m_fixture->boxes().lines, QStringList());
}

void TestLongList::cleanup()
{
    m_fixture.reset();
}

void TestLongList::verifyLastRowPicked()
{
    const CListCtrl& list = m_fixture->window().m_listArticles;
    QCOMPARE(list.GetSelectionMark(), kArticles - 1);
    QCOMPARE(list.GetItemText(kArticles - 1, 0).str(), std::string("20000"));
    QCOMPARE(list.GetItemText(kArticles - 1, 1).str(), std::string("Title 20000"));
    QVERIFY(rowShown(m_fixture->list(), kArticles - 1));
    m_fixture->doubleClickAt(m_fixture->rowCentre(kArticles - 1));
    QCOMPARE(m_fixture->editText(IDC_EDIT_TITLE).str(), std::string("Title 20000"));
    QCOMPARE(m_fixture->editText(IDC_EDIT_CONTENT).str(), std::string("Body 20000"));
    QCOMPARE(m_fixture->editText(IDC_EDIT_AUTHOR).str(), std::string("Author 20000"));
}

void TestLongList::endKeyReachesAndMarksTheLastRow()
{
    QTableView& view = m_fixture->list();
    m_fixture->clickRow(0);
    QCOMPARE(m_fixture->window().m_listArticles.GetSelectionMark(), 0);
    QVERIFY(!rowShown(view, kArticles - 1));

    QTest::keyClick(&view, Qt::Key_End);

    verifyLastRowPicked();
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(m_fixture->window().m_listArticles.GetSelectionMark(), 0);
    QVERIFY(rowShown(view, 0));
}

void TestLongList::clickPicksTheLastRowAfterScrolling()
{
    QTableView& view = m_fixture->list();
    QVERIFY(!rowShown(view, kArticles - 1));
    dragScrollBarToEnd(*view.verticalScrollBar());
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    QVERIFY(rowShown(view, kArticles - 1));

    m_fixture->clickRow(kArticles - 1);

    verifyLastRowPicked();
}

QUILLORY_TEST_MAIN(TestLongList)
#include "tst_longlist.moc"
