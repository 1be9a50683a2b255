#pragma once

// Takes over the message box seam for a test: records every box and answers it.

#include <deque>
#include <vector>

#include "MessageBox.h"

class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();

    // The answer to the next box; boxes without one are answered IDOK, or IDNO for Yes/No.
    void answerNext(int answer);
    // Runs before the next box is answered, while the code that showed it waits.
    void onNext(std::function<void()> action);

    std::vector<MessageBoxCall> calls;

private:
    std::deque<int> m_answers;
    std::deque<std::function<void()>> m_actions;
};
