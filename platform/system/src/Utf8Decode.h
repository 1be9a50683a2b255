#pragma once

#include <cstddef>
#include <string_view>

// Decodes one character starting at text[i] into out; returns its length, or 0 when the bytes
// there are no well-formed UTF-8 (a character cut, one encoded longer than it needs, a
// surrogate, or one beyond U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& out);
