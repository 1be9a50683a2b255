/*
 * Hooks the message box seam, records each box and chooses its answer from queues. Live recorders
 * form a chain from g_newest through m_older, and the newest holds the hook. Queued actions and
 * answers are used up first in, first out, one per box.
 */
#include "MessageBoxRecorder.h"

#include <utility>

#include "BoxLine.h"

namespace {

MessageBoxRecorder* g_newest = nullptr;

} // namespace

MessageBoxRecorder::MessageBoxRecorder() : m_older(g_newest)
{
    g_newest = this;
    install();
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    if (g_newest != this) {
        // An older one goes first: the newer ones keep the seam.
        MessageBoxRecorder* newer = g_newest;
        // With C newest, then B, then A, destroying B makes C point to A and leaves the hook with
        // C.
        while (newer->m_older != this)
            newer = newer->m_older;
        newer->m_older = m_older;
        return;
    }
    g_newest = m_older;
    if (m_older)
        m_older->install();
    else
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

QStringList MessageBoxRecorder::takeLines()
{
    return std::exchange(lines, {});
}

void MessageBoxRecorder::install()
{
    SetMessageBoxHook([this](const MessageBoxCall& call) { return record(call); });
}

int MessageBoxRecorder::record(const MessageBoxCall& call)
{
    lines << BoxLine(call);
    if (!m_actions.empty()) {
        // Taken off the queue before it runs, so that a box shown by the action itself does not
        // run it again.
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
}
