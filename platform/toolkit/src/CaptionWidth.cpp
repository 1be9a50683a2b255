#include "CaptionWidth.h"

#include <algorithm>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

namespace {

// Beside its caption a title bar holds the window's icon and up to three buttons, each a
// square as high as the bar, and a margin of half a square at either end.
constexpr int kTitleBarSquares = 5;

struct TitleFont
{
    int captionWidth = 0;
    int lineHeight = 0;
};

// A window manager draws its titles in a font of its own, which Qt learns only on a desktop
// whose platform theme reports it. Titles are drawn in bold on every common desktop, and
// rarely smaller than the windows' text, so the caption is measured in the reported title
// fonts and in the application's font made bold at the largest of their sizes, and the widest
// counts.
TitleFont titleFont(const QString& caption)
{
    const QFont reported[] = {QApplication::font("QTitleBar"),
                              QApplication::font("QMdiSubWindowTitleBar")};
    QFont bold = QApplication::font();
    qreal points = QFontInfo(bold).pointSizeF();
    for (const QFont& font : reported)
        points = std::max(points, QFontInfo(font).pointSizeF());
    bold.setBold(true);
    bold.setPointSizeF(points);
    TitleFont widest;
    for (const QFont& font : {reported[0], reported[1], bold}) {
        const QFontMetrics metrics(font);
        widest.captionWidth = std::max(widest.captionWidth, metrics.horizontalAdvance(caption));
        widest.lineHeight = std::max(widest.lineHeight, metrics.height());
    }
    return widest;
}

// A title bar is as high as the style makes one, and leaves at least half a line of the title
// font free around the caption.
int titleBarHeight(const QWidget& window, const TitleFont& font)
{
    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    bar.titleBarFlags = window.windowFlags();
    const int styled = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window);
    return std::max(styled, font.lineHeight + font.lineHeight / 2);
}

} // namespace

// In the window's own pixels, which the device pixel ratio scales as it scales the window
// manager's title on a desktop set to that scale.
int WidthForCaption(const QWidget& window)
{
    const TitleFont font = titleFont(window.windowTitle());
    return font.captionWidth + kTitleBarSquares * titleBarHeight(window, font);
}
