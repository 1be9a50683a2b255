/*
 * Switches Qt's own texts to the first language in a preference list whose translation loads, and
 * returns FALSE if none does or no application object exists yet.
 */
#include "UiLanguage.h"

#include <string_view>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <QTranslator>

namespace {

// The translation of Qt's own texts in use, owned by the application; one at a time.
QPointer<QTranslator>& installedTranslation()
{
    static QPointer<QTranslator> translation;
    return translation;
}

QStringList namesIn(const char16_t* languages)
{
    QStringList names;
    // Names stand one after another, each ended by a NUL, and an empty name ends the list:
    // "zh-CN\0en-US\0\0" gives two.
    for (const char16_t* name = languages; *name;) {
        const std::u16string_view one(name);
        names.append(QString::fromUtf16(one.data(), static_cast<qsizetype>(one.size())));
        name += one.size() + 1;
    }
    return names;
}

bool useQtTextsIn(const QString& language)
{
    auto* translation = new QTranslator(QCoreApplication::instance());
    if (!translation->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translation;
        return false;
    }
    // Deleting a QTranslator also takes it out of the application. This comes after the load, so a
    // language without a translation leaves the present one in use.
    delete installedTranslation();
    installedTranslation() = translation;
    QCoreApplication::installTranslator(translation);
    return true;
}

} // namespace

BOOL SetThreadPreferredUILanguages(DWORD flags, const char16_t* languages, ULONG* count)
{
    if (flags != MUI_LANGUAGE_NAME || !languages || !QCoreApplication::instance())
        return FALSE;
    const QStringList names = namesIn(languages);
    if (count)
        *count = static_cast<ULONG>(names.size());
    for (const QString& name : names) {
        if (useQtTextsIn(name))
            return TRUE;
    }
    return FALSE;
}
