#pragma once

// Wide texts and variants of the component library, and their conversion to text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CString;

// A wide (UTF-16) text. Copies share one immutable buffer, as the component's texts are
// reference counted; a text may also stand in a buffer that its owner shares, such as a
// recordset's rows.
class _bstr_t
{
public:
    _bstr_t() = default;
    // From 8-bit text in the system code page.
    _bstr_t(const char* text);
    _bstr_t(const CString& text);
    explicit _bstr_t(std::u16string text);
    // The characters at text, kept alive by owner.
    _bstr_t(std::shared_ptr<const void> owner, const char16_t* text, std::size_t length);

    std::u16string_view wide() const;
    std::size_t length() const;
    // Back to 8-bit text in the system code page.
    operator CString() const;

private:
    std::shared_ptr<const void> m_owner;
    const char16_t* m_text = nullptr;
    std::size_t m_length = 0;
};

enum VARENUM : std::uint16_t
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_I8 = 20,
};

class _variant_t
{
public:
    _variant_t() = default;
    _variant_t(std::int32_t value);
    _variant_t(long value);
    _variant_t(double value);
    _variant_t(const _bstr_t& text);
    _variant_t(_bstr_t&& text);
    _variant_t(const char* text);
    _variant_t(const CString& text);
    static _variant_t Null();
    static _variant_t Int64(std::int64_t value);

    VARENUM vt() const;
    const std::int64_t& integer() const;
    const double& real() const;
    const _bstr_t& text() const;
    // The value as text, as VariantChangeType converts it; a null raises _com_error.
    operator _bstr_t() const&;
    operator _bstr_t() &&;

private:
    VARENUM m_vt = VT_EMPTY;
    std::int64_t m_integer = 0;
    double m_real = 0.0;
    _bstr_t m_text;
};

// Converts to VT_BSTR: text unchanged, integers as decimal digits, doubles with up to 15
// significant digits and '.' as the decimal point, empty as empty text. A null cannot be
// converted: DISP_E_TYPEMISMATCH.
_variant_t VariantChangeTypeToText(const _variant_t& value);
