#include "RowId.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::size_t skipDigits(std::string_view text, std::size_t i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

// The length of the number at the start of text, by atof's grammar without its hexadecimal,
// infinity and not-a-number forms; 0 when there is none.
std::size_t numberLength(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t integerEnd = skipDigits(text, i);
    std::size_t end = integerEnd;
    bool digits = integerEnd > i;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fractionEnd = skipDigits(text, end + 1);
        digits = digits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!digits)
        return 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const std::size_t exponentEnd = skipDigits(text, exponent);
        if (exponentEnd > exponent)
            end = exponentEnd;
    }
    return end;
}

// Whether the value, truncated toward zero, is a 32-bit integer (not a number is none).
bool fitsInt32(double value)
{
    const double truncated = std::trunc(value);
    return truncated >= std::numeric_limits<std::int32_t>::min() &&
           truncated <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

double RowIdFromText(const CString& text)
{
    std::string_view rest = text.str();
    while (!rest.empty() && isSpace(rest.front()))
        rest.remove_prefix(1);
    const std::size_t length = numberLength(rest);
    if (length == 0)
        return 0.0;
    // The C locale's strtod on the part that fits the grammar: the user's locale may have
    // another decimal point, and strtod alone reads more forms than the grammar has.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string number(rest.substr(0, length));
    return strtod_l(number.c_str(), nullptr, cLocale);
}

std::int32_t TruncateToInt32(double value)
{
    if (!fitsInt32(value))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::trunc(value));
}

std::int32_t CategoryIdFromText(const CString& text)
{
    const double id = RowIdFromText(text);
    if (!fitsInt32(id))
        throw std::out_of_range("the category ID " + text.str() + " is beyond a 32-bit integer");
    return TruncateToInt32(id);
}
