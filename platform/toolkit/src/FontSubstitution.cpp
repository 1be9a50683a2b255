/*
 * Gives Qt fallback families for two template faces, tried in the order listed when the face
 * itself is missing; TemplateFont() calls it before making its font.
 */
#include "FontSubstitution.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                                QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("System"), {QStringLiteral("Noto Sans CJK SC"),
                                                          QStringLiteral("WenQuanYi Zen Hei")});
}
