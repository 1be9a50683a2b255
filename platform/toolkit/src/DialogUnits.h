#pragma once

// Dialog units: a quarter of the template font's average character width across, an eighth
// of its height down, converted as the original platform converts them.

#include <QFont>
#include <QRect>

struct DialogBaseUnits
{
    int x;
    int y;
};

// The template's font: its face at the pixel height that its point size has at 96 dots an inch.
QFont TemplateFont(const char* face, int pointSize);
DialogBaseUnits BaseUnitsOf(const QFont& font);
QRect DialogUnitsToPixels(const DialogBaseUnits& base, int x, int y, int cx, int cy);
