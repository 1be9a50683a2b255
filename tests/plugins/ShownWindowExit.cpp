// A plugin that Qt loads into any program started with QT_QPA_GENERIC_PLUGINS naming it: once
// the program shows its first window, it prints the window's title and ends the program with
// status 0, so that a test sees the program come up on a platform without a user to close it.

#include <cstdio>

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>

namespace {

class ShowWatcher : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && !m_seen && widget && widget->isWindow()) {
            m_seen = true;
            const QByteArray title = widget->windowTitle().toUtf8();
            // Queued, so that the window is on the screen when the program ends.
            QTimer::singleShot(0, [title] {
                std::printf("%s\n", title.constData());
                std::fflush(stdout);
                _exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

class ShownWindowExit : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ShownWindowExit.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        auto* watcher = new ShowWatcher;
        QCoreApplication::instance()->installEventFilter(watcher);
        return watcher;
    }
};

#include "ShownWindowExit.moc"
