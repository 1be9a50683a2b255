/*
 * Lends a paint handler the painter that its window holds while it paints; without a painter or an
 * icon, drawing returns FALSE and paints nothing.
 */
#include "PaintDC.h"

#include <QIcon>
#include <QPainter>

#include "Icon.h"
#include "WndImpl.h"

CPaintDC::CPaintDC(CWnd* window) : m_window(window) {}

HDC CPaintDC::GetSafeHdc() const
{
    return reinterpret_cast<HDC>(m_window->impl().painter);
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon)
{
    QPainter* painter = m_window->impl().painter;
    if (!painter || !icon)
        return FALSE;
    const int size = GetSystemMetrics(SM_CXICON);
    painter->drawPixmap(x, y, IconOf(icon).pixmap(size, size));
    return TRUE;
}
