#pragma once

// The article window: the program's main window.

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

    CComboBox m_comboCategory;
    CListCtrl m_listArticles;
    HICON m_hIcon;

protected:
    const MessageMap& GetMessageMap() const override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDblclkList(NMHDR* header, LRESULT* result);
    void OnExit();
    void OnDatabaseConfig();
};
