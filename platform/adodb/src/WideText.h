#pragma once

// The component's way into UTF-16: text that is not well-formed in the system code page is
// an invalid argument of the call that was given it.

#include <string>
#include <string_view>

// Raises _com_error(E_INVALIDARG) for bytes that are not well-formed UTF-8.
std::u16string ToWide(std::string_view text);
