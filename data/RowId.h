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
