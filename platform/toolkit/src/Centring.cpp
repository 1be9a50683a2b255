#include "Centring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

void CentreWindow(QWidget* window, QWidget* owner)
{
    const QRect area = owner && owner->isVisible()
                           ? owner->window()->frameGeometry()
                           : QGuiApplication::primaryScreen()->availableGeometry();
    // The frame counts once the window has one on screen; before that only its size is known.
    const QWindow* onScreen = window->windowHandle();
    QRect frame(QPoint(), window->size().grownBy(onScreen ? onScreen->frameMargins() : QMargins()));
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}
