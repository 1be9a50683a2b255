#pragma once

#include <cstdint>

#include "CString.h"

// A row's ID read back from its text as atof reads it, whatever the user's locale: leading
// white space, an optional sign, digits with an optional '.' and fraction, an optional
// exponent; the rest is ignored, and a text without a number at its start gives 0.
double RowIdFromText(const CString& text);

// Toward zero; a number outside the 32-bit range (or not a number) gives INT32_MIN, as the
// processor's own conversion does.
std::int32_t TruncateToInt32(double value);

// A category's ID as the category box keeps it: the number the row ID rule reads, truncated
// toward zero. One beyond the 32-bit range, which a table made otherwise than db/'s may hold,
// would stand for another category: it raises std::out_of_range instead.
std::int32_t CategoryIdFromText(const CString& text);
