// The conversions between UTF-8 and UTF-16 against a decoding of their own: well-formed UTF-8
// (and only that) converts, is found well-formed, counts its UTF-16 units, and converts back to
// the same bytes; any UTF-16 converts to well-formed
// UTF-8 that reads back as the same units, a lone surrogate as U+FFFD; a cut on a character
// boundary is the longest that fits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "CodePage.h"
#include "FuzzSupport.h"

namespace {

// The code points of text when it is well-formed UTF-8, by the table of well-formed byte
// sequences: the second byte's range depends on the first.
std::optional<std::vector<char32_t>> decode(std::string_view text)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) {
            return static_cast<unsigned char>(text[i + k]);
        };
        const unsigned char first = byte(0);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (first <= 0x7F) {
            points.push_back(first);
            ++i;
            continue;
        }
        if (first >= 0xC2 && first <= 0xDF)
            length = 2;
        else if (first >= 0xE0 && first <= 0xEF)
            length = 3, low = first == 0xE0 ? 0xA0 : 0x80, high = first == 0xED ? 0x9F : 0xBF;
        else if (first >= 0xF0 && first <= 0xF4)
            length = 4, low = first == 0xF0 ? 0x90 : 0x80, high = first == 0xF4 ? 0x8F : 0xBF;
        else
            return std::nullopt;
        if (i + length > text.size() || byte(1) < low || byte(1) > high)
            return std::nullopt;
        char32_t point = first & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            if (k > 1 && (byte(k) & 0xC0) != 0x80)
                return std::nullopt;
            point = point << 6 | (byte(k) & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

std::u16string utf16(const std::vector<char32_t>& points)
{
    std::u16string units;
    for (const char32_t point : points) {
        if (point < 0x10000) {
            units += static_cast<char16_t>(point);
        } else {
            units += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return units;
}

// The units with every surrogate that is not half of a pair replaced.
std::u16string withLoneSurrogatesReplaced(std::u16string units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            units[i] = 0xFFFD;
    }
    return units;
}

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::size_t cut = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::optional<std::vector<char32_t>> points = decode(text);
    const std::optional<std::u16string> wide = MultiByteToWide(text);
    Check(points.has_value() == wide.has_value());
    Check(IsWellFormedUtf8(text) == points.has_value());
    if (wide) {
        Check(*wide == utf16(*points));
        Check(Utf16Length(text) == wide->size());
        Check(WideToMultiByte(*wide) == text);
    }

    std::u16string units(text.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(text[2 * i]) |
                                         static_cast<unsigned char>(text[2 * i + 1]) << 8);
    const std::string narrow = WideToMultiByte(units);
    const std::optional<std::vector<char32_t>> narrowPoints = decode(narrow);
    Check(narrowPoints.has_value());
    Check(utf16(*narrowPoints) == withLoneSurrogatesReplaced(units));

    const std::size_t kept = WholeCharacterPrefix(text, cut);
    if (text.size() <= cut) {
        Check(kept == text.size());
    } else {
        Check(kept <= cut);
        // In well-formed text the cut falls before the first byte of a character, and no
        // later boundary would have fitted.
        if (points) {
            Check(!isContinuation(text[kept]) && cut - kept < 4);
            for (std::size_t later = kept + 1; later <= cut; ++later)
                Check(isContinuation(text[later]));
        }
    }
    return 0;
}
