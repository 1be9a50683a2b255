#include "TitleFont.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

// Where a program looks for its configuration file name: the user's folder first, then each
// of the system's, as the XDG base directories have it.
QStringList configurationFiles(const QString& name)
{
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + "/.config";
    QString system = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (system.isEmpty())
        system = "/etc/xdg";
    QStringList files{home + "/" + name};
    for (const QString& folder : system.split(':', Qt::SkipEmptyParts))
        files << folder + "/" + name;
    return files;
}

QString firstExisting(const QStringList& files)
{
    for (const QString& file : files) {
        if (QFile::exists(file))
            return file;
    }
    return {};
}

// <theme><font place="ActiveWindow"><name/><size/><weight/><slant/></font></theme>
TitleFont openboxFont()
{
    TitleFont font;
    font.source = firstExisting(configurationFiles("openbox/rc.xml"));
    QFile file(font.source);
    if (!file.open(QIODevice::ReadOnly))
        return font;
    QXmlStreamReader xml(&file);
    bool inTheme = false;
    bool inActive = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"font")
            inActive = false;
        if (xml.isEndElement() && xml.name() == u"theme")
            inTheme = false;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"theme")
            inTheme = true;
        else if (inTheme && xml.name() == u"font")
            inActive = xml.attributes().value("place") == u"ActiveWindow";
        else if (inActive && xml.name() == u"name")
            font.family = xml.readElementText().trimmed();
        else if (inActive && xml.name() == u"size")
            font.points = xml.readElementText().trimmed().toDouble();
        else if (inActive && xml.name() == u"weight")
            font.bold = xml.readElementText().trimmed() == u"bold";
        else if (inActive && xml.name() == u"slant")
            font.italic = xml.readElementText().trimmed() == u"italic";
    }
    return font;
}

// A Pango font description, "Sans Bold 9": the family, then style words, then the size.
TitleFont fromDescription(const QString& description, const QString& source)
{
    TitleFont font;
    font.source = source;
    QStringList words = description.split(' ', Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.last().toDouble() > 0)
        font.points = words.takeLast().toDouble();
    static const QStringList kStyles{"Bold", "Italic", "Oblique", "Normal", "Regular"};
    while (!words.isEmpty() && kStyles.contains(words.last(), Qt::CaseInsensitive)) {
        const QString style = words.takeLast().toLower();
        font.bold = font.bold || style == "bold";
        font.italic = font.italic || style == "italic" || style == "oblique";
    }
    font.family = words.join(' ').remove(',');
    return font;
}

// <channel name="xfwm4"><property name="general"><property name="title_font" value=".."/>
QString xfconfTitleFont(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QStringList properties;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"property")
            properties.removeLast();
        if (!xml.isStartElement() || xml.name() != u"property")
            continue;
        properties << xml.attributes().value("name").toString();
        if (properties == QStringList{"general", "title_font"})
            return xml.attributes().value("value").toString();
    }
    return {};
}

TitleFont xfwm4Font()
{
    const QString channel = "xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml";
    for (const QString& path : configurationFiles(channel)) {
        const QString description = xfconfTitleFont(path);
        if (!description.isEmpty())
            return fromDescription(description, path);
    }
    const QString defaults = "/usr/share/xfwm4/defaults";
    QFile file(defaults);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith("title_font="))
            return fromDescription(line.section('=', 1), defaults);
    }
    return {};
}

} // namespace

TitleFont ConfiguredTitleFont(const QString& windowManager)
{
    if (windowManager == "openbox")
        return openboxFont();
    if (windowManager == "xfwm4")
        return xfwm4Font();
    // Another window manager's title would be measured in a font it does not use.
    TitleFont unknown;
    unknown.source = windowManager + "'s configuration, which the test does not read";
    return unknown;
}

int CaptionWidth(const TitleFont& font, int dpi, const QString& caption)
{
    QFont drawn(font.family);
    drawn.setBold(font.bold);
    drawn.setItalic(font.italic);
    // In the font's own pixels, which are the server's whatever Qt's scale. A window manager
    // draws at the size's fraction of a pixel (openbox's 8 points are 21.3 pixels at 192 dpi),
    // so the caption is measured at the next whole pixel, never at a smaller size.
    drawn.setPixelSize(static_cast<int>(std::ceil(font.points * dpi / 72.0)));
    return static_cast<int>(std::ceil(QFontMetricsF(drawn).horizontalAdvance(caption)));
}
