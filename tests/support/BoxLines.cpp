/*
 * Turns recorded box calls into lines of four fields, in the order of the calls. The owner pointer
 * is not read, so a line can be made after the owning window is gone.
 */
#include "BoxLines.h"

namespace {

QString iconName(UINT type)
{
    // The masked bits are compared as one value, not tested flag by flag; an unnamed value such as
    // 0x10 gives "icon 0x10".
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
    // An unnamed button set is printed in decimal, unlike the other numbers here.
    default:
        name = QString("buttons %1").arg(type & MB_TYPEMASK);
    }
    if (const UINT other = type & ~(MB_ICONMASK | MB_TYPEMASK))
        name += QString(" and 0x%1").arg(other, 0, 16);
    return name;
}

} // namespace

QString BoxLine(const MessageBoxCall& call)
{
    return QStringList({QString::fromStdString(call.caption.str()),
                        QString::fromStdString(call.text.str()), iconName(call.type),
                        buttonsName(call.type)})
        .join(" | ");
}

QStringList BoxLines(const std::vector<MessageBoxCall>& calls)
{
    QStringList lines;
    for (const MessageBoxCall& call : calls)
        lines << BoxLine(call);
    return lines;
}
