// A plugin that Qt loads into any program started with QT_QPA_GENERIC_PLUGINS naming it: it
// ends the program as soon as a list has painted its rows, so that the time from exec to the
// end of the process is the time until the user sees the list. Named as
// "quillorypaintedexit:empty", it ends the program at the first paint of a list, which on an
// empty catalogue has no rows to wait for.

#include <cstdio>

#include <unistd.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QTimer>

namespace {

class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(bool empty) : m_empty(empty) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {

        if (event->type() == QEvent::Paint && !m_seen && paintsListRows(watched)) {
            m_seen = true;
            // Queued: the paint this event starts is finished when it runs.
            QTimer::singleShot(0, [] {
                std::fflush(stdout);
                _exit(0);
            });
        }
        return false;
    }

private:
    bool paintsListRows(QObject* watched) const
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* view = widget ? qobject_cast<QAbstractItemView*>(widget->parentWidget()) : nullptr;
        return view && view->viewport() == widget && view->model() &&
               (m_empty || view->model()->rowCount() > 0);
    }

    const bool m_empty;
    bool m_seen = false;
};

} // namespace

class PaintedExit : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "PaintedExit.json")

public:
    QObject* create(const QString&, const QString& parameters) override
    {
        auto* watcher = new PaintWatcher(parameters == "empty");
        QCoreApplication::instance()->installEventFilter(watcher);
        return watcher;
    }
};

#include "PaintedExit.moc"
