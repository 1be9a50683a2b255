#include "QuilloryDlg.h"

#include "AccessibleName.h"
#include "CategoryDlg.h"
#include "ConnectionGuard.h"
#include "DatabaseConfigDlg.h"
#include "FailureReport.h"
#include "LogCategories.h"
#include "MarkedRowCommand.h"
#include "MessageBox.h"
#include "PaintDC.h"
#include "PromptBox.h"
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

// What a screen reader reads for the list, which no label names.
constexpr const char* kListName = "文章列表";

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
        MessageEntry::Clicked(IDC_BUTTON_ADD, &CQuilloryDlg::OnAdd),
        MessageEntry::Clicked(IDC_BUTTON_MODIFY, &CQuilloryDlg::OnModify),
        MessageEntry::Clicked(IDC_BUTTON_DELETE, &CQuilloryDlg::OnDelete),
        MessageEntry::Clicked(IDC_BUTTON_CATEGORY_EDIT, &CQuilloryDlg::OnCategoryEdit),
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
    SetAccessibleName(m_listArticles, kListName);

    // A load that fails leaves what it loaded; the window opens all the same, after one box.
    bool failed = false;
    try {
        LoadArticles();
    } catch (...) {
        ReportFailure(Log::kArticles, "CQuilloryDlg::LoadArticles");
        failed = true;
    }
    try {
        LoadCategories();
    } catch (...) {
        ReportFailure(Log::kArticles, "CQuilloryDlg::LoadCategories");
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
        // The ID first: one the box cannot keep fails the load before its item is added.
        const std::int32_t id = CategoryIdFromText(FieldText(0));
        const int position = m_comboCategory.AddString(FieldText(1));
        m_comboCategory.SetItemData(position, id);
        MoveToNextRow();
    }
}

bool CQuilloryDlg::IsInputIncomplete() const
{
    return EditText(IDC_EDIT_TITLE).IsEmpty() || EditText(IDC_EDIT_CONTENT).IsEmpty() ||
           EditText(IDC_EDIT_AUTHOR).IsEmpty();
}

CString CQuilloryDlg::EditText(int id) const
{
    CString text;
    GetDlgItemText(id, text);
    return text;
}

std::int32_t CQuilloryDlg::SelectedCategoryId() const
{
    // With no item selected the box answers CB_ERR, -1, which is stored as it is.
    return static_cast<std::int32_t>(m_comboCategory.GetItemData(m_comboCategory.GetCurSel()));
}

// Add checks nothing and asks nothing: empty fields and a missing category go to the database
// as they are, and a refusal there ends in the failure box. Without a connection it fails as
// Modify and Delete do.
void CQuilloryDlg::OnAdd()
{
    const CString title = EditText(IDC_EDIT_TITLE);
    const CString content = EditText(IDC_EDIT_CONTENT);
    const CString author = EditText(IDC_EDIT_AUTHOR);
    const std::int32_t categoryId = SelectedCategoryId();
    if (!SharedRecordsetAtHand(Log::kArticles, "CQuilloryDlg::OnAdd"))
        return;
    try {
        RunStatement(ArticleInsert(title, content, author, categoryId));
        ShowPrompt(*this, Text::kSucceededPrompt);
        LoadArticles();
    } catch (...) {
        ReportFailure(Log::kArticles, "CQuilloryDlg::OnAdd");
        AfxMessageBox(Text::kFailed);
    }
}

// Begins as renaming a category does, each window with its own test of what was typed.
void CQuilloryDlg::OnModify()
{
    if (IsInputIncomplete()) {
        AfxMessageBox(Text::kIncomplete);
        return;
    }
    if (!MarkedRowConfirmed(*this, m_listArticles, Text::kConfirmModify))
        return;
    const CString rowIdText = m_listArticles.GetItemText(m_listArticles.GetSelectionMark(), 0);
    const CString title = EditText(IDC_EDIT_TITLE);
    const CString content = EditText(IDC_EDIT_CONTENT);
    const CString author = EditText(IDC_EDIT_AUTHOR);
    const std::int32_t categoryId = SelectedCategoryId();
    const double rowId = RowIdFromText(rowIdText);
    ChangeAndReload(ArticleUpdate(title, content, author, categoryId, rowId), Log::kArticles,
                    "CQuilloryDlg::OnModify", [this] { LoadArticles(); });
}

void CQuilloryDlg::OnDelete()
{
    if (!MarkedRowConfirmed(*this, m_listArticles, Text::kConfirmDelete))
        return;
    ChangeAndReload(ArticleDelete(RowIdAtSelectionMark(m_listArticles)), Log::kArticles,
                    "CQuilloryDlg::OnDelete", [this] { LoadArticles(); });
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

// The editor's changes reach the category box at the next start and the list at its next
// reload, so nothing is reloaded here.
void CQuilloryDlg::OnCategoryEdit()
{
    CCategoryDlg editor;
    editor.DoModal();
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
