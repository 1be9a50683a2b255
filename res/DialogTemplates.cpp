// Dialog templates 102, 129 and 130. Positions and sizes are x, y, width, height in dialog units.
// One row a control, in template order; rows alike in shape each hold their own control.

#include "Resource.h"
#include "ResourceTables.h"
#include "WinStyles.h"

namespace {

// Styles that the rows share; a row adds what it alone needs, as the password edit adds
// ES_PASSWORD. Labels have no WS_TABSTOP, so the Tab key passes them by.
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kModalDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// In a Windows dialog template the row order is also the tab order, so moving a row changes how
// the keyboard walks the dialog. A combo box's height there includes its dropped list, hence 63
// units beside the edits' 14. Labels share IDC_STATIC and cannot be told apart by id.
constexpr ControlTemplate kArticleControls[] = {
    {IDC_STATIC, ControlKind::Static, "文章标题:", 22, 15, 37, 8, kLabel},
    {IDC_EDIT_TITLE, ControlKind::Edit, "", 59, 12, 74, 14, kEdit},
    {IDC_STATIC, ControlKind::Static, "文章内容:", 142, 15, 37, 8, kLabel},
    {IDC_EDIT_CONTENT, ControlKind::Edit, "", 179, 11, 67, 14, kEdit},
    {IDC_STATIC, ControlKind::Static, "文章作者:", 23, 40, 37, 8, kLabel},
    {IDC_EDIT_AUTHOR, ControlKind::Edit, "", 59, 35, 73, 14, kEdit},
    {IDC_STATIC, ControlKind::Static, "文章类别:", 141, 37, 36, 8, kLabel},
    {IDC_COMBO_CATEGORY, ControlKind::ComboBox, "", 180, 34, 66, 63,
     WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {IDC_LIST_ARTICLES, ControlKind::ListView, "", 16, 66, 289, 93,
     WS_CHILD | WS_VISIBLE | LVS_REPORT | WS_BORDER | WS_TABSTOP},
    {IDC_BUTTON_ADD, ControlKind::Button, "添加", 29, 169, 50, 14, kButton},
    {IDC_BUTTON_MODIFY, ControlKind::Button, "修改", 89, 169, 50, 14, kButton},
    {IDC_BUTTON_DELETE, ControlKind::Button, "删除", 149, 170, 50, 14, kButton},
    {IDC_BUTTON_EXIT, ControlKind::Button, "退出", 207, 170, 50, 14, kButton},
    {IDC_BUTTON_DATABASE_CONFIG, ControlKind::Button, "数据库配置", 263, 170, 50, 14, kButton},
    {IDC_BUTTON_CATEGORY_EDIT, ControlKind::Button, "类别编辑", 263, 35, 50, 14, kButton},
};

// The IDOK row alone has the default button style, which in Windows makes it the button that Enter
// presses.
constexpr ControlTemplate kSettingsControls[] = {
    {IDOK, ControlKind::Button, "确定", 130, 7, 50, 14,
     WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, "取消", 130, 24, 50, 14, kButton},
    {IDC_STATIC, ControlKind::Static, "服务器名:", 13, 14, 35, 8, kLabel | WS_GROUP},
    {IDC_EDIT_SERVER, ControlKind::Edit, "", 49, 9, 58, 12, kEdit},
    {IDC_STATIC, ControlKind::Static, "数据库名:", 13, 28, 35, 8, kLabel | WS_GROUP},
    {IDC_EDIT_DATABASE, ControlKind::Edit, "", 49, 26, 58, 12, kEdit},
    {IDC_STATIC, ControlKind::Static, "User:", 14, 42, 19, 8, kLabel | WS_GROUP},
    {IDC_EDIT_USER, ControlKind::Edit, "", 49, 42, 58, 12, kEdit},
    {IDC_STATIC, ControlKind::Static, "Password:", 14, 60, 35, 8, kLabel | WS_GROUP},
    {IDC_EDIT_PASSWORD, ControlKind::Edit, "", 49, 59, 57, 12, kEdit | ES_PASSWORD},
    {IDC_BUTTON_TEST_CONNECTION, ControlKind::Button, "测试连接", 130, 42, 50, 14, kButton},
};

// The list comes last but stands at the top: it covers y 2 to 55, and the other controls begin at
// 57.
constexpr ControlTemplate kCategoryControls[] = {
    {IDC_STATIC, ControlKind::Static, "类别名称", 18, 59, 33, 8, kLabel | WS_GROUP},
    {IDC_BUTTON_CATEGORY_ADD, ControlKind::Button, "添加", 16, 76, 50, 14, kButton},
    {IDC_EDIT_CATEGORY_NAME, ControlKind::Edit, "", 54, 57, 40, 12, kEdit},
    {IDC_BUTTON_CATEGORY_EDIT, ControlKind::Button, "编辑", 72, 76, 50, 14, kButton},
    {IDC_BUTTON_CATEGORY_DELETE, ControlKind::Button, "删除", 130, 76, 50, 14, kButton},
    {IDC_LIST_CATEGORIES, ControlKind::ListView, "List1", 13, 2, 129, 53,
     WS_CHILD | WS_VISIBLE | LVS_REPORT | WS_BORDER | WS_TABSTOP},
};

// In Windows a dialog unit is a quarter of the font's average character width and an eighth of its
// height, so 320 by 200 units is 80 characters by 25 lines. Changing a font here therefore resizes
// the dialog and its controls.
constexpr DialogTemplate kTemplates[] = {
    {IDD_QUILLORY_DIALOG, "Quillory", 0, 0, 320, 200, kModalDialog | WS_VISIBLE, WS_EX_APPWINDOW,
     "宋体", 9, kArticleControls},
    {IDD_DATABASECONFIG_DIALOG, "对话", 0, 0, 187, 94, kModalDialog, 0, "System", 10,
     kSettingsControls},
    {IDD_CATEGORY_DIALOG, "对话", 0, 0, 187, 94, kModalDialog, 0, "System", 10, kCategoryControls},
};

} // namespace

// Returns a pointer into the constant table, which stays valid for the whole run and is not the
// caller's to free. Id 129 gives the second template; an id without a row, such as 128, gives
// null.
const DialogTemplate* ProgramDialogTemplate(UINT id)
{
    for (const DialogTemplate& dialogTemplate : kTemplates) {
        if (dialogTemplate.id == id)
            return &dialogTemplate;
    }
    return nullptr;
}
