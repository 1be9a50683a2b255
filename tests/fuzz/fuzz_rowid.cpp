// The row-ID rule against a reading of its own: the number at the start of the text by atof's
// grammar without hexadecimal, infinity and not-a-number forms, read here by from_chars, and
// its conversion to 32 bits. The user's locale, set to one with a decimal comma, changes
// nothing.

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "RowId.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether id is what the rule reads from text.
bool readAsTheRuleReads(double id, std::string_view text)
{
    while (!text.empty() && std::strchr(" \t\n\v\f\r", text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars reads no sign but '-' and knows "inf" and "nan"; the rule has neither.
    const bool startsNumber =
        !text.empty() &&
        (isDigit(text.front()) || (text.front() == '.' && text.size() > 1 && isDigit(text[1])));
    if (!startsNumber)
        return sameBits(id, 0.0);
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Out of range: too large is infinite, too small zero, each with its sign.
    if (error == std::errc::result_out_of_range)
        return (std::isinf(id) || id == 0.0) && std::signbit(id) == negative;
    return error == std::errc() && sameBits(id, negative ? -value : value);
}

std::int32_t expectedTruncation(double value)
{
    if (std::isnan(value) || value <= -2147483649.0 || value >= 2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Without the locale the run would prove nothing about it.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        std::fputs(
            "fuzz_rowid: the locale de_DE.UTF-8 is missing (scripts/setup --tests makes it)\n",
            stderr);
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The list control hands over C texts: the text ends at a NUL byte.
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    const double id = RowIdFromText(CString(text));
    Check(readAsTheRuleReads(id, text));
    Check(TruncateToInt32(id) == expectedTruncation(id));
    return 0;
}
