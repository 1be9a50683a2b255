/*
 * Installs a Qt message handler that stores each message with its category, then forwards it to
 * the previous handler.
 */
#include "LogRecorder.h"

namespace {

// Qt takes a plain function as handler, so the static record() finds its object through this
// pointer.
LogRecorder* g_recorder = nullptr;

} // namespace

LogRecorder::LogRecorder() : m_previous(qInstallMessageHandler(&LogRecorder::record))
{
    g_recorder = this;
}

LogRecorder::~LogRecorder()
{
    g_recorder = nullptr;
    qInstallMessageHandler(m_previous);
}

QStringList LogRecorder::lines(const char* category) const
{
    QStringList found;
    for (const auto& [name, text] : m_lines) {
        // A null category matches every line.
        if (!category || name == category)
            found << name + ": " + text;
    }
    return found;
}

void LogRecorder::record(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!g_recorder)
        return;
    g_recorder->m_lines.append({QString::fromUtf8(context.category), text});
    if (g_recorder->m_previous)
        g_recorder->m_previous(type, context, text);
}
