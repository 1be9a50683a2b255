#include "MessageBoxRecorder.h"

MessageBoxRecorder::MessageBoxRecorder()
{
    SetMessageBoxHook([this](const MessageBoxCall& call) {
        calls.push_back(call);
        if (!m_actions.empty()) {
            auto action = std::move(m_actions.front());
            m_actions.pop_front();
            action();
        }
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return (call.type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    SetMessageBoxHook({});
}

void MessageBoxRecorder::answerNext(int answer)
{
    m_answers.push_back(answer);
}

void MessageBoxRecorder::onNext(std::function<void()> action)
{
    m_actions.push_back(std::move(action));
}
