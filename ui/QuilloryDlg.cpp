#include "QuilloryDlg.h"

#include "DatabaseConfigDlg.h"
#include "MessageBox.h"
#include "PaintDC.h"
#include "ReportList.h"
#include "Resource.h"
#include "RowId.h"
#include "SharedRecordset.h"
#include "Statements.h"
#include "UserTexts.h"
#include "WinApp.h"

namespace {

constexpr ReportColumn kColumns[] = {
    {"ID", 50}, {"文章标题", 100}, {"内容", 100}, {"作者", 100}, {"类别", 100},
};

constexpr long kArticleColumns = 5;
constexpr int kTitleCell = 1;
constexpr int kContentCell = 2;
constexpr int kAuthorCell = 3;
constexpr int kCategoryCell = 4;

} // namespace

CQuilloryDlg::CQuilloryDlg(CWnd* parent)
    : CDialog(IDD_QUILLORY_DIALOG, parent), m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME))
{}

CQuilloryDlg::~CQuilloryDlg() = default;

const MessageMap& CQuilloryDlg::GetMessageMap() const
{
    static const MessageMap map{
        MessageEntry::Paint(&CQuilloryDlg::OnPaint),
        MessageEntry::QueryDragIcon(&CQuilloryDlg::OnQueryDragIcon),
        MessageEntry::Notify(NM_DBLCLK, IDC_LIST_ARTICLES, &CQuilloryDlg::OnDblclkList),
        MessageEntry::Clicked(IDC_BUTTON_EXIT, &CQuilloryDlg::OnExit),
        MessageEntry::Clicked(IDC_BUTTON_DATABASE_CONFIG, &CQuilloryDlg::OnDatabaseConfig),
    };
    return map;
}

void CQuilloryDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_COMBO_CATEGORY, m_comboCategory);
    DDX_Control(exchange, IDC_LIST_ARTICLES, m_listArticles);
}

BOOL CQuilloryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    SetUpReportList(m_listArticles, kColumns);

    // A load that fails leaves what it loaded; the window opens all the same, after one box.
    bool failed = false;
    try {
        LoadArticles();
    } catch (...) {
        failed = true;
    }
    try {
        LoadCategories();
    } catch (...) {
        failed = true;
    }
    if (failed)
        AfxMessageBox(Text::kLoadFailed);
    return TRUE;
}

void CQuilloryDlg::LoadArticles()
{
    RunStatement(ArticleListQuery());
    FillListFromSharedRecordset(m_listArticles, kArticleColumns);
}

void CQuilloryDlg::LoadCategories()
{
    m_comboCategory.ResetContent();
    RunStatement(CategoryListQuery());
    while (!SharedRecordsetAtEnd()) {
        const int position = m_comboCategory.AddString(FieldText(1));
        m_comboCategory.SetItemData(position, TruncateToInt32(RowIdFromText(FieldText(0))));
        MoveToNextRow();
    }
}

void CQuilloryDlg::OnDblclkList(NMHDR*, LRESULT* result)
{
    *result = 0;
    const int mark = m_listArticles.GetSelectionMark();
    if (mark == -1)
        return;
    GetDlgItem(IDC_EDIT_TITLE)->SetWindowText(m_listArticles.GetItemText(mark, kTitleCell));
    GetDlgItem(IDC_EDIT_CONTENT)->SetWindowText(m_listArticles.GetItemText(mark, kContentCell));
    GetDlgItem(IDC_EDIT_AUTHOR)->SetWindowText(m_listArticles.GetItemText(mark, kAuthorCell));
    const CString category = m_listArticles.GetItemText(mark, kCategoryCell);
    m_comboCategory.SetCurSel(m_comboCategory.FindString(0, category));
}

void CQuilloryDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    RECT rect;
    GetClientRect(&rect);
    const int x = (rect.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (rect.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CQuilloryDlg::OnQueryDragIcon()
{
    return m_hIcon;
}

void CQuilloryDlg::OnExit()
{
    SendMessage(WM_CLOSE, 0, 0);
}

// Saved settings take effect at the next start: nothing is reopened or reloaded here.
void CQuilloryDlg::OnDatabaseConfig()
{
    CDatabaseConfigDlg dialog;
    dialog.DoModal();
}
