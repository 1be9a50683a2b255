#pragma once

// A box as one line, which a test compares with one written out:
//   caption | text | icon | buttons | owner: class
// for instance "提示 | 操作成功. | information | OK | owner: CQuilloryDlg". The owner is named
// by its class, without namespaces, "owner: none" for an ownerless box. A line is made while
// its box is up, when the owner still exists.

#include <QString>

#include "MessageBox.h"

QString BoxLine(const MessageBoxCall& call);
