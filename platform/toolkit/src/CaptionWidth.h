#pragma once

class QWidget;

// The width at which a window manager shows the window's caption whole in its title bar,
// beside the bar's icon and buttons.
int WidthForCaption(const QWidget& window);
