#pragma once

// Takes over the message box seam for a test: records every box as its line (BoxLine.h) and
// answers it. Recorders nest: while one lives, a newer one takes the boxes, and when the newer
// one goes, the seam returns to the older one, so that a fixture's recorder keeps guarding a
// test that makes its own.

#include <deque>

#include <QStringList>

#include "MessageBox.h"

class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // The answer to the next box; boxes without one are answered IDOK, or IDNO for Yes/No.
    void answerNext(int answer);
    // Runs before the next box is answered, while the code that showed it waits.
    void onNext(std::function<void()> action);

    // The lines recorded so far, which the recorder then forgets.
    QStringList takeLines();

    // Every box shown, in the order shown, each as its line.
    QStringList lines;

private:
    void install();
    int record(const MessageBoxCall& call);

    MessageBoxRecorder* m_older;
    std::deque<int> m_answers;
    std::deque<std::function<void()>> m_actions;
};
