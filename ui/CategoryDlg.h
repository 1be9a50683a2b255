#pragma once

// The category editor: lists the categories and adds, renames and deletes them.

#include "CString.h"
#include "Dialog.h"
#include "ListCtrl.h"

class CCategoryDlg : public CDialog
{
public:
    explicit CCategoryDlg(CWnd* parent = nullptr);
    ~CCategoryDlg() override;

    // Refills the list from the category list query; its failures go to the caller.
    void LoadCategoryList();

    CListCtrl m_listCategories;

protected:
    const MessageMap& GetMessageMap() const override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;

    bool IsNameEmpty() const;
    // True also when the lookup fails, after its own box, so that nothing is stored then.
    bool CategoryExists(CString name);

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnDblclkList(NMHDR* header, LRESULT* result);

private:
    CString NameText() const;
};
