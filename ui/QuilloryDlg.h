#pragma once

// The article window: the program's main window.

#include <cstdint>

#include "ComboBox.h"
#include "Dialog.h"
#include "ListCtrl.h"

class CQuilloryDlg : public CDialog
{
public:
    explicit CQuilloryDlg(CWnd* parent = nullptr);
    ~CQuilloryDlg() override;

    void LoadArticles();
    void LoadCategories();
    // True when the title, the content or the author has no characters; spaces count as text.
    bool IsInputIncomplete() const;

    CComboBox m_comboCategory;
    CListCtrl m_listArticles;
    HICON m_hIcon;

protected:
    const MessageMap& GetMessageMap() const override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnCategoryEdit();
    void OnDatabaseConfig();
    void OnDblclkList(NMHDR* header, LRESULT* result);
    void OnExit();

private:
    CString EditText(int id) const;
    // The selected category's ID, or -1 with none selected.
    std::int32_t SelectedCategoryId() const;
};
