#pragma once

// A box as one line, which a test compares with one written out:
//   caption | text | icon | buttons | owner: class
// for instance "提示 | 操作成功. | information | OK | owner: CQuilloryDlg". The owner is named
// by its class, without namespaces, "owner: none" for an ownerless box. A line is made while
// its box is up, when the owner still exists.

#include <QString>

#include "MessageBox.h"

QString BoxLine(const MessageBoxCall& call);

// The lines of the program's own boxes, owned by a window of the class named: a box of the
// program, captioned with its name (the test program's) and marked with an exclamation mark;
// a prompt that tells, and a question that asks Yes or No, both captioned "提示".
QString AppBox(const QString& text, const QString& owner);
QString Prompt(const QString& text, const QString& owner);
QString Question(const QString& text, const QString& owner);
