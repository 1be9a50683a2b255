#include "RefusedConnection.h"

#include "EngineFacts.h"
#include "ProgramFolder.h"
#include "ScratchDatabase.h"

void WriteRefusedSettings(ScratchDatabase& db, const CString& wrongPassword)
{
    const CString database = db.database;
    const CString password = db.password;
    if (ThisEngine().file)
        db.database = ThisEngine().missingDatabase;
    db.password = wrongPassword;
    db.writeSettingsFile(ProgramFolder());
    db.database = database;
    db.password = password;
}

QString RefusedConnectionLine(const ScratchDatabase& db)
{
    return QString(ThisEngine().refusedConnectionLine)
        .replace("{server}", QString::fromStdString(db.server.str()))
        .replace("{user}", QString::fromStdString(db.user.str()));
}
