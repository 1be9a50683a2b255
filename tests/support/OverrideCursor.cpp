/*
 * Translates the application's override cursor into the name of its Qt::CursorShape value, or
 * "none" without one.
 */
#include "OverrideCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaEnum>

QString OverrideCursorName()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? QMetaEnum::fromType<Qt::CursorShape>().valueToKey(cursor->shape())
                  : QStringLiteral("none");
}
