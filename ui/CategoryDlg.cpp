#include "CategoryDlg.h"

#include "AccessibleName.h"
#include "FailureReport.h"
#include "LogCategories.h"
#include "MarkedRowCommand.h"
#include "MessageBox.h"
#include "PromptBox.h"
#include "ReportList.h"
#include "Resource.h"
#include "SharedRecordset.h"
#include "Statements.h"
#include "UserTexts.h"

namespace {

constexpr ReportColumn kColumns[] = {{"ID", 100}, {"类别名称", 100}};

// What a screen reader reads for the list, which no label names.
constexpr const char* kListName = "类别列表";

constexpr long kCategoryColumns = 2;
constexpr int kNameCell = 1;

constexpr const char* kNameEmpty = "类别名称不能为空";
constexpr const char* kAddDuplicate = "添加失败,已存在相同项";
constexpr const char* kUpdateDuplicate = "更新失败,已存在相同项";
// What adding and the duplicate-name test say on any failure.
constexpr const char* kError = "出错";

} // namespace

CCategoryDlg::CCategoryDlg(CWnd* parent) : CDialog(IDD_CATEGORY_DIALOG, parent) {}

CCategoryDlg::~CCategoryDlg() = default;

const MessageMap& CCategoryDlg::GetMessageMap() const
{
    static const MessageMap map{
        MessageEntry::Clicked(IDC_BUTTON_CATEGORY_ADD, &CCategoryDlg::OnAdd),
        MessageEntry::Clicked(IDC_BUTTON_CATEGORY_EDIT, &CCategoryDlg::OnEdit),
        MessageEntry::Clicked(IDC_BUTTON_CATEGORY_DELETE, &CCategoryDlg::OnDelete),
        MessageEntry::Notify(NM_DBLCLK, IDC_LIST_CATEGORIES, &CCategoryDlg::OnDblclkList),
    };
    return map;
}

void CCategoryDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_LIST_CATEGORIES, m_listCategories);
}

BOOL CCategoryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpReportList(m_listCategories, kColumns);
    SetAccessibleName(m_listCategories, kListName);

    // Without its list the editor still opens, after one box; each command then reports its
    // own failure.
    try {
        LoadCategoryList();
    } catch (...) {
        ReportFailure(Log::kCategories, "CCategoryDlg::LoadCategoryList");
        AfxMessageBox(Text::kLoadFailed);
    }
    return TRUE;
}

void CCategoryDlg::LoadCategoryList()
{
    RunStatement(CategoryListQuery());
    FillListFromSharedRecordset(m_listCategories, kCategoryColumns);
}

void CCategoryDlg::OnDblclkList(NMHDR*, LRESULT* result)
{
    *result = 0;
    const int mark = m_listCategories.GetSelectionMark();
    if (mark == -1)
        return;
    GetDlgItem(IDC_EDIT_CATEGORY_NAME)
        ->SetWindowText(m_listCategories.GetItemText(mark, kNameCell));
}

CString CCategoryDlg::NameText() const
{
    CString name;
    GetDlgItemText(IDC_EDIT_CATEGORY_NAME, name);
    return name;
}

bool CCategoryDlg::IsNameEmpty() const
{
    return NameText().IsEmpty();
}

bool CCategoryDlg::CategoryExists(CString name)
{
    const BoundStatement lookup = CategoryNameLookup(name);
    try {
        RunStatement(lookup);
        if (SharedRecordCount() > 0)
            return true;
    } catch (...) {
        ReportFailure(Log::kCategories, "CCategoryDlg::CategoryExists");
        AfxMessageBox(kError);
        return true;
    }
    return false;
}

void CCategoryDlg::OnAdd()
{
    const CString name = NameText();
    if (IsNameEmpty()) {
        AfxMessageBox(kNameEmpty);
        return;
    }
    if (CategoryExists(name)) {
        AfxMessageBox(kAddDuplicate);
        return;
    }
    const BoundStatement insert = CategoryInsert(name);
    try {
        RunStatement(insert);
        LoadCategoryList();
        ShowPrompt(*this, Text::kSucceededPrompt);
        GetDlgItem(IDC_EDIT_CATEGORY_NAME)->SetWindowText("");
    } catch (...) {
        ReportFailure(Log::kCategories, "CCategoryDlg::OnAdd");
        AfxMessageBox(kError);
    }
}

// Begins as modifying an article does, each window with its own test of what was typed.
void CCategoryDlg::OnEdit()
{
    if (IsNameEmpty()) {
        AfxMessageBox(Text::kIncomplete);
        return;
    }
    if (!MarkedRowConfirmed(*this, m_listCategories, Text::kConfirmModify))
        return;
    const double rowId = RowIdAtSelectionMark(m_listCategories);
    const CString name = NameText();
    if (CategoryExists(name)) {
        AfxMessageBox(kUpdateDuplicate);
        return;
    }
    ChangeAndReload(CategoryUpdate(name, rowId), Log::kCategories, "CCategoryDlg::OnEdit",
                    [this] { LoadCategoryList(); });
}

void CCategoryDlg::OnDelete()
{
    if (!MarkedRowConfirmed(*this, m_listCategories, Text::kConfirmDelete))
        return;
    ChangeAndReload(CategoryDelete(RowIdAtSelectionMark(m_listCategories)), Log::kCategories,
                    "CCategoryDlg::OnDelete", [this] { LoadCategoryList(); });
}
