/*
 * Turns a dialog template's font and coordinates into pixels. The font gives the base units, and
 * these scale each rectangle.
 */
#include "DialogUnits.h"

#include <cmath>

#include <QFontMetrics>

#include "FontSubstitution.h"

namespace {

// a * b / c rounded to the nearest integer, as the platform's MulDiv does.
int mulDiv(int a, int b, int c)
{
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

} // namespace

QFont TemplateFont(const char* face, int pointSize)
{
    InstallFontSubstitutions();
    QFont font(QString::fromUtf8(face));
    font.setPixelSize(mulDiv(pointSize, 96, 72));
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves the width of a letter pair, rounding up: 390 pixels for 52 letters give 390 / 26 =
    // 15, then 16 / 2 = 8.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const DialogBaseUnits& base, int x, int y, int cx, int cy)
{
    return QRect(mulDiv(x, base.x, 4), mulDiv(y, base.y, 8), mulDiv(cx, base.x, 4),
                 mulDiv(cy, base.y, 8));
}
