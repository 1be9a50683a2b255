#pragma once

// Resource ids of the templates, the icon and the controls, one a line as the toolkit lists its
// own constants.

constexpr unsigned IDD_QUILLORY_DIALOG = 102;
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDD_DATABASECONFIG_DIALOG = 129;
constexpr unsigned IDD_CATEGORY_DIALOG = 130;

constexpr int IDC_EDIT_TITLE = 1000;
constexpr int IDC_EDIT_CONTENT = 1001;
constexpr int IDC_EDIT_AUTHOR = 1002;
constexpr int IDC_COMBO_CATEGORY = 1005;
constexpr int IDC_LIST_ARTICLES = 1006;
constexpr int IDC_BUTTON_ADD = 1007;
constexpr int IDC_BUTTON_MODIFY = 1008;
constexpr int IDC_BUTTON_DELETE = 1009;
constexpr int IDC_BUTTON_EXIT = 1010;
constexpr int IDC_BUTTON_DATABASE_CONFIG = 1011;
constexpr int IDC_EDIT_SERVER = 1012;
constexpr int IDC_EDIT_DATABASE = 1013;
constexpr int IDC_EDIT_USER = 1014;
constexpr int IDC_EDIT_PASSWORD = 1015;
constexpr int IDC_BUTTON_TEST_CONNECTION = 1016;
// 1017 is the article window's category button and the category editor's edit button.
constexpr int IDC_BUTTON_CATEGORY_EDIT = 1017;
constexpr int IDC_BUTTON_CATEGORY_ADD = 1018;
constexpr int IDC_EDIT_CATEGORY_NAME = 1019;
constexpr int IDC_BUTTON_CATEGORY_DELETE = 1021;
constexpr int IDC_LIST_CATEGORIES = 1022;
