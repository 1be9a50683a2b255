#include "BoxLine.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include "Wnd.h"

namespace {

QString iconName(UINT type)
{
    switch (type & MB_ICONMASK) {
    case 0:
        return "no icon";
    case MB_ICONINFORMATION:
        return "information";
    case MB_ICONEXCLAMATION:
        return "exclamation";
    }
    return QString("icon 0x%1").arg(type & MB_ICONMASK, 0, 16);
}

QString buttonsName(UINT type)
{
    QString name;
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        name = "OK";
        break;
    case MB_YESNO:
        name = "Yes/No";
        break;
    default:
        name = QString("buttons %1").arg(type & MB_TYPEMASK);
    }
    if (const UINT other = type & ~(MB_ICONMASK | MB_TYPEMASK))
        name += QString(" and 0x%1").arg(other, 0, 16);
    return name;
}

// The class of the window that owns the box: the program's windows and a test's own each
// have one, so that no test needs a table of its windows.
QString ownerName(const CWnd* owner)
{
    if (!owner)
        return "owner: none";
    const char* mangled = typeid(*owner).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    const QString name = status == 0 ? demangled.get() : mangled;
    return "owner: " + name.section("::", -1);
}

} // namespace

QString BoxLine(const MessageBoxCall& call)
{
    return QStringList({QString::fromStdString(call.caption.str()),
                        QString::fromStdString(call.text.str()), iconName(call.type),
                        buttonsName(call.type), ownerName(call.owner)})
        .join(" | ");
}

QString AppBox(const QString& text, const QString& owner)
{
    return QString("%1 | %2 | exclamation | OK | owner: %3")
        .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), text, owner);
}

QString Prompt(const QString& text, const QString& owner)
{
    return QString("提示 | %1 | information | OK | owner: %2").arg(text, owner);
}

QString Question(const QString& text, const QString& owner)
{
    return QString("提示 | %1 | information | Yes/No | owner: %2").arg(text, owner);
}
