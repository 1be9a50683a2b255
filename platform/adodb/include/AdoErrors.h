#pragma once

// The database access component's own error codes.

#include "WinTypes.h"

constexpr HRESULT adErrNoCurrentRecord = static_cast<HRESULT>(0x800A0BCD);
constexpr HRESULT adErrObjectClosed = static_cast<HRESULT>(0x800A0E78);
constexpr HRESULT adErrObjectOpen = static_cast<HRESULT>(0x800A0E79);
// A statement that the database refused.
constexpr HRESULT DB_E_ERRORSINCOMMAND = static_cast<HRESULT>(0x80040E14);
// A value that the driver could not hand over as it is.
constexpr HRESULT DB_E_CANTCONVERTVALUE = static_cast<HRESULT>(0x80040E07);
