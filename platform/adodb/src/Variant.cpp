#include "Variant.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "CodePage.h"
#include "ComError.h"
#include "CString.h"
#include "WideText.h"

_bstr_t::_bstr_t(const char* text) : _bstr_t(ToWide(text ? text : "")) {}

_bstr_t::_bstr_t(const CString& text) : _bstr_t(ToWide(text.str())) {}

_bstr_t::_bstr_t(std::u16string text)
{
    if (text.empty())
        return;
    auto owned = std::make_shared<const std::u16string>(std::move(text));
    m_text = owned->data();
    m_length = owned->size();
    m_owner = std::move(owned);
}

_bstr_t::_bstr_t(std::shared_ptr<const void> owner, const char16_t* text, std::size_t length)
    : m_owner(std::move(owner)), m_text(text), m_length(length)
{}

std::u16string_view _bstr_t::wide() const
{
    return m_length == 0 ? std::u16string_view() : std::u16string_view(m_text, m_length);
}

std::size_t _bstr_t::length() const
{
    return m_length;
}

_bstr_t::operator CString() const
{
    return CString(WideToMultiByte(wide()));
}

_variant_t::_variant_t(std::int32_t value) : m_vt(VT_I4), m_integer(value) {}

_variant_t::_variant_t(long value) : m_vt(VT_I4), m_integer(static_cast<std::int32_t>(value)) {}

_variant_t::_variant_t(double value) : m_vt(VT_R8), m_real(value) {}

_variant_t::_variant_t(const _bstr_t& text) : m_vt(VT_BSTR), m_text(text) {}

_variant_t::_variant_t(_bstr_t&& text) : m_vt(VT_BSTR), m_text(std::move(text)) {}

_variant_t::_variant_t(const char* text) : m_vt(VT_BSTR), m_text(text) {}

_variant_t::_variant_t(const CString& text) : m_vt(VT_BSTR), m_text(text) {}

_variant_t _variant_t::Null()
{
    _variant_t value;
    value.m_vt = VT_NULL;
    return value;
}

_variant_t _variant_t::Int64(std::int64_t value)
{
    _variant_t variant;
    variant.m_vt = VT_I8;
    variant.m_integer = value;
    return variant;
}

VARENUM _variant_t::vt() const
{
    return m_vt;
}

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

_variant_t::operator _bstr_t() &&
{
    return m_vt == VT_BSTR ? std::move(m_text) : VariantChangeTypeToText(*this).text();
}

namespace {

_bstr_t asciiText(std::string_view digits)
{
    return _bstr_t(std::u16string(digits.begin(), digits.end()));
}

} // namespace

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
    throw _com_error(DISP_E_TYPEMISMATCH);
}
