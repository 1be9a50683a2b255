#pragma once

// Conversions between the system code page (UTF-8) and UTF-16, the wide text of the drivers
// that take it, and the checks of UTF-8 that texts from the others need.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Nothing when the bytes are not well-formed UTF-8.
std::optional<std::u16string> MultiByteToWide(std::string_view text);

// Whether the bytes are well-formed UTF-8: no character cut, none encoded longer than it
// needs, no surrogate and nothing beyond U+10FFFF.
bool IsWellFormedUtf8(std::string_view text);
// The UTF-16 units of well-formed UTF-8.
std::size_t Utf16Length(std::string_view text);

// Lone surrogates become U+FFFD: they cannot stand in UTF-8.
std::string WideToMultiByte(std::u16string_view text);
// The same into the string given, in the room it has; false when a lone surrogate had to
// become U+FFFD, for a caller to whom a changed text is no text.
bool WideToMultiByte(std::u16string_view text, std::string& narrow);
// The same into room for three bytes a unit at out, for such a caller: the bytes written, or
// nothing at a lone surrogate.
std::optional<std::size_t> WideToMultiByte(std::u16string_view text, char* out);

// The length of the longest prefix of at most maxBytes bytes that ends on a character boundary.
std::size_t WholeCharacterPrefix(std::string_view text, std::size_t maxBytes);
