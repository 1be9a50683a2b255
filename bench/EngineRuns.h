#pragma once

// Each engine measured in a child of the benchmark of its own, so that one engine's memory and
// buffers never weigh on the next one's figures.

#include <QString>

// Runs this benchmark again with "--engine ENGINE rows" for SQLite, then PostgreSQL, then,
// when largestOnSqlServer is not 0, SQL Server on a TDS test server with rows up to that
// number: each with its odbcinst.ini and a configuration folder of its own. Returns the exit
// code of the first child that fails, else 0.
int RunEachEngine(const QString& rows, int largestOnSqlServer = 0);
