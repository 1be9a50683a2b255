#pragma once

// The font in which a window manager draws a window's title, read from the configuration that
// the window manager itself reads, and a caption's width in it.

#include <QFont>
#include <QString>

struct TitleFont
{
    QString family;
    double points = 0;
    bool bold = false;
    bool italic = false;
    // The file it was read from, for a failure to name.
    QString source;
};

// openbox: the active window's font of rc.xml; xfwm4: title_font of its xfconf channel, else
// its defaults file; no other window manager's. A family that is empty says that none was
// found.
TitleFont ConfiguredTitleFont(const QString& windowManager);

// The caption's width in pixels of the X server, drawn in the font at the desktop's resolution,
// through fontconfig as the window manager draws it.
int CaptionWidth(const TitleFont& font, int dpi, const QString& caption);
