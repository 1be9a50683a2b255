#include "Variant.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <utility>

#include "CodePage.h"
#include "ComError.h"
#include "CString.h"

namespace {

constexpr const char* kNotUtf8 =
    "a text that is not well-formed UTF-8, the system code page, cannot become wide text";

_bstr_t asciiText(std::string_view digits)
{
    return _bstr_t(std::string(digits));
}

} // namespace

// A null pointer gives the empty text.
_bstr_t::_bstr_t(const char* text) : _bstr_t(std::string(text ? text : "")) {}

_bstr_t::_bstr_t(const CString& text) : _bstr_t(text.str()) {}

_bstr_t::_bstr_t(std::string text)
{
    if (!IsWellFormedUtf8(text))
        throw _com_error(E_INVALIDARG, kNotUtf8);
    if (text.empty())
        return;
    m_owner = TextBlock::Holding(text);
    m_text = m_owner->data();
    m_bytes = text.size();
}

std::string_view _bstr_t::narrow() const
{
    return m_bytes == 0 ? std::string_view() : std::string_view(m_text, m_bytes);
}

std::u16string _bstr_t::wide() const
{
    // On malformed bytes value() throws std::bad_optional_access, so the text must already be
    // well-formed.
    return MultiByteToWide(narrow()).value();
}

std::size_t _bstr_t::length() const
{
    return Utf16Length(narrow());
}

_bstr_t::operator CString() const
{
    if (m_bytes == 0)
        return CString();
    return CString(m_owner, m_text, m_bytes);
}

_variant_t::_variant_t(std::int32_t value) : m_vt(VT_I4), m_integer(value) {}

_variant_t::_variant_t(long value) : m_vt(VT_I4), m_integer(static_cast<std::int32_t>(value)) {}

_variant_t::_variant_t(double value) : m_vt(VT_R8), m_real(value) {}

_variant_t::_variant_t(const _bstr_t& text) : m_vt(VT_BSTR), m_text(text) {}

_variant_t::_variant_t(const char* text) : m_vt(VT_BSTR), m_text(text) {}

_variant_t::_variant_t(const CString& text) : m_vt(VT_BSTR), m_text(text) {}

_variant_t _variant_t::Null()
{
    _variant_t value;
    value.m_vt = VT_NULL;
    return value;
}

// Keeps VT_I8 even for a small number, so 5 stays a 64-bit value.
_variant_t _variant_t::Int64(std::int64_t value)
{
    _variant_t variant;
    variant.m_vt = VT_I8;
    variant.m_integer = value;
    return variant;
}

_variant_t _variant_t::IntegerWithDigits(std::int64_t value, _bstr_t digits)
{
    _variant_t variant = value >= std::numeric_limits<std::int32_t>::min() &&
                                 value <= std::numeric_limits<std::int32_t>::max()
                             ? _variant_t(static_cast<std::int32_t>(value))
                             : Int64(value);
    variant.m_text = std::move(digits);
    return variant;
}

VARENUM _variant_t::vt() const
{
    return m_vt;
}

// A reference, because parameter binding hands the driver this address; the variant must outlive
// the execution.
const std::int64_t& _variant_t::integer() const
{
    return m_integer;
}

const double& _variant_t::real() const
{
    return m_real;
}

const _bstr_t& _variant_t::text() const
{
    return m_text;
}

_variant_t::operator _bstr_t() const&
{
    return m_vt == VT_BSTR ? m_text : VariantChangeTypeToText(*this).text();
}

_bstr_t _variant_t::convertedToText() const
{
    return VariantChangeTypeToText(*this).text();
}

_variant_t VariantChangeTypeToText(const _variant_t& value)
{
    char digits[32];
    switch (value.vt()) {
    case VT_BSTR:
        return value;
    case VT_EMPTY:
        return _variant_t(_bstr_t());
    case VT_I4:
    case VT_I8: {
        if (!value.text().narrow().empty())
            return _variant_t(value.text());
        const auto end = std::to_chars(digits, digits + sizeof digits, value.integer()).ptr;
        return _variant_t(asciiText(std::string_view(digits, end - digits)));
    }
    case VT_R8: {
        // %.15G is locale-independent only in the C locale: swap a foreign decimal point back.
        const int length = std::snprintf(digits, sizeof digits, "%.15G", value.real());
        for (int i = 0; i < length; ++i) {
            if (digits[i] == ',')
                digits[i] = '.';
        }
        return _variant_t(asciiText(std::string_view(digits, length)));
    }
    case VT_NULL:
        break;
    }
    throw _com_error(DISP_E_TYPEMISMATCH, "a null value has no text");
}
