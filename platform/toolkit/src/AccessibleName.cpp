/*
 * Hands the UTF-8 name to the window's widget, if there is one.
 */
#include "AccessibleName.h"

#include "WndImpl.h"

void SetAccessibleName(CWnd& window, const char* name)
{
    if (QWidget* widget = window.impl().widget)
        widget->setAccessibleName(QString::fromUtf8(name));
}
