#include "CodePage.h"

#include "Utf8Decode.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// How many units at the start of the text are ASCII, looked at eight at a time.
std::size_t asciiPrefix(std::u16string_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        char16_t any = 0;
        for (std::size_t k = 0; k < 8; ++k)
            any |= text[i + k];
        if (any >= 0x80)
            break;
    }
    while (i < text.size() && text[i] < 0x80)
        ++i;
    return i;
}

char* encodeUtf8(char* out, char32_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A pair of surrogates makes one character; a lone surrogate, which UTF-8 cannot hold,
// becomes U+FFFD, and whole says that the text did not come over as it was.
std::string encodeWithSurrogates(std::u16string_view text, bool& whole)
{
    std::string narrow(text.size() * 3, '\0');
    char* out = narrow.data();
    whole = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
            whole = false;
        }
        out = encodeUtf8(out, c);
    }
    narrow.resize(static_cast<std::size_t>(out - narrow.data()));
    return narrow;
}

} // namespace

std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& out)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, out = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, out = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, out = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if (!isContinuation(byte))
            return 0;
        out = (out << 6) | (byte & 0x3F);
    }
    const bool surrogate = out >= 0xD800 && out <= 0xDFFF;
    if (out < minimum || out > 0x10FFFF || surrogate)
        return 0;
    return length;
}

std::optional<std::u16string> MultiByteToWide(std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(text, i, c);
        if (length == 0)
            return std::nullopt;
        if (c >= 0x10000) {
            c -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (c >> 10));
            wide += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            wide += static_cast<char16_t>(c);
        }
        i += length;
    }
    return wide;
}

bool WideToMultiByte(std::u16string_view text, std::string& narrow)
{
    // The ASCII start of the text, most of the program's texts, is narrowed in a loop the
    // compiler vectorises; the rest is encoded a unit at a time into room for three bytes a
    // unit. Surrogates, rare in the program's texts, take the careful way. The room is the
    // string's own, so a string used again for one text after another allocates once.
    const std::size_t ascii = asciiPrefix(text);
    narrow.resize(ascii == text.size() ? ascii : ascii + (text.size() - ascii) * 3);
    char* out = narrow.data();
    for (std::size_t i = 0; i < ascii; ++i)
        out[i] = static_cast<char>(text[i]);
    out += ascii;
    for (std::size_t i = ascii; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            bool whole = true;
            narrow = encodeWithSurrogates(text, whole);
            return whole;
        }
        out = encodeUtf8(out, unit);
    }
    narrow.resize(static_cast<std::size_t>(out - narrow.data()));
    return true;
}

std::optional<std::size_t> WideToMultiByte(std::u16string_view text, char* out)
{
    // Every unit is encoded where it stands, without a call: a result's texts go through here
    // one after another, Chinese ones a unit at a time.
    char* const start = out;
    const std::size_t ascii = asciiPrefix(text);
    for (std::size_t i = 0; i < ascii; ++i)
        out[i] = static_cast<char>(text[i]);
    out += ascii;
    for (std::size_t i = ascii; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (unit < 0x800) {
            out[0] = static_cast<char>(0xC0 | (unit >> 6));
            out[1] = static_cast<char>(0x80 | (unit & 0x3F));
            out += 2;
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            out[0] = static_cast<char>(0xE0 | (unit >> 12));
            out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (unit & 0x3F));
            out += 3;
        } else if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            out = encodeUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
        } else {
            return std::nullopt;
        }
    }
    return static_cast<std::size_t>(out - start);
}

std::string WideToMultiByte(std::u16string_view text)
{
    std::string narrow;
    WideToMultiByte(text, narrow);
    return narrow;
}

std::size_t WholeCharacterPrefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // A character has at most three continuation bytes; past that the bytes are not UTF-8
    // and any cut is as good as another.
    std::size_t end = maxBytes;
    while (end > 0 && maxBytes - end < 3 && isContinuation(static_cast<unsigned char>(text[end])))
        --end;
    return isContinuation(static_cast<unsigned char>(text[end])) ? maxBytes : end;
}

std::size_t Utf16Length(std::string_view text)
{
    // A unit for each byte that begins a character, and a second one for each character
    // beyond the BMP, which begins with a byte from 0xF0 on.
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}
