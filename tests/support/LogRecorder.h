#pragma once

// Records the lines written through the logging categories for as long as it lives, each as
// "category: message" as the standard error stream shows it, and passes each on to the
// handler that was installed before, so that the test's own output keeps them.

#include <QStringList>
#include <QtMessageHandler>

class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // The lines of the category, or every line.
    QStringList lines(const char* category = nullptr) const;

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QtMessageHandler m_previous;
    QList<QPair<QString, QString>> m_lines;
};
