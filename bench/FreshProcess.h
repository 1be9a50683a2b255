#pragma once

// Measurements that need a process of their own: what a user waits for starts in a fresh
// process, with nothing paged in and no buffer kept from an earlier round.

#include <QString>
#include <QStringList>

#include "CString.h"

// The resident memory of the benchmark's child after its article window has opened, in kB.
struct ResidentMemory
{
    long peak = 0;
    long afterStartUp = 0;
};

// Runs the program with the arguments and the variables added to its environment until it
// ends, and returns its standard output; raises if it fails or outlasts two minutes.
QByteArray RunToEnd(const QString& program, const QStringList& arguments,
                    const QStringList& environment = {});

// A program's run: the time from starting it to its end, in ms, and its standard output.
struct TimedRun
{
    double ms = 0;
    QByteArray output;
};

// Runs the program as RunToEnd does, timed; it runs in the folder given, or in this one's.
TimedRun RunTimed(const QString& program, const QStringList& arguments,
                  const QStringList& environment = {}, const QString& folder = {});

// A child of this benchmark opens its window on the empty database, then loads the list once
// from the database; the time of that load in ms.
double FirstLoadMs(const CString& emptyConnection, const CString& connection);

ResidentMemory MemoryAfterOpening(const CString& connection);
// The child's side of MemoryAfterOpening: prints this process's resident memory, at its
// highest and now.
void PrintResidentMemory();
