#pragma once

#include <QPointer>
#include <QWidget>

#include "Wnd.h"

class QPainter;

struct CWnd::Impl
{
    QPointer<QWidget> widget;
    int id = 0;
    DWORD style = 0;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    // Set while the window paints, for a CPaintDC made in its paint handler.
    QPainter* painter = nullptr;
};

// The control of the dialog with the id, or null.
QWidget* FindControl(QWidget* dialog, int id);
