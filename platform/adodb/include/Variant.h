#pragma once

// Texts and variants of the component library, and their conversion to text.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "TextBlock.h"

class CString;

// A text of the component library. It is held as 8-bit text in the system code page (UTF-8),
// the program's own form and the one in which most drivers exchange texts, always
// well-formed, and turned into UTF-16 only for a driver that takes wide text. Copies share one
// immutable buffer, as the component's texts are reference counted; a text may also stand in
// a buffer that an object of the component shares, such as a recordset's rows.
class _bstr_t
{
public:
    _bstr_t() = default;
    // From 8-bit text in the system code page; raises E_INVALIDARG unless it is well-formed.
    _bstr_t(const char* text);
    _bstr_t(const CString& text);
    explicit _bstr_t(std::string text);
    // The well-formed bytes at text, which owner holds followed by a NUL: the text keeps a
    // reference to it.
    _bstr_t(TextBlock* owner, const char* text, std::size_t bytes)
        : m_owner(owner), m_text(text), m_bytes(bytes)
    {
        m_owner->AddRef();
    }
    _bstr_t(const _bstr_t& other)
        : m_owner(other.m_owner), m_text(other.m_text), m_bytes(other.m_bytes)
    {
        if (m_owner)
            m_owner->AddRef();
    }
    _bstr_t(_bstr_t&& other) noexcept
        : m_owner(std::exchange(other.m_owner, nullptr)),
          m_text(std::exchange(other.m_text, nullptr)), m_bytes(std::exchange(other.m_bytes, 0))
    {}
    _bstr_t& operator=(_bstr_t other) noexcept
    {
        std::swap(m_owner, other.m_owner);
        std::swap(m_text, other.m_text);
        std::swap(m_bytes, other.m_bytes);
        return *this;
    }
    ~_bstr_t()
    {
        if (m_owner)
            m_owner->Release();
    }

    std::string_view narrow() const;
    // The text in UTF-16, for a driver that takes wide text.
    std::u16string wide() const;
    // In UTF-16 units, as the component counts a text's length.
    std::size_t length() const;
    operator CString() const;

private:
    TextBlock* m_owner = nullptr;
    const char* m_text = nullptr;
    std::size_t m_bytes = 0;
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
    _variant_t(_bstr_t&& text) : m_vt(VT_BSTR), m_text(std::move(text)) {}
    _variant_t(const char* text);
    _variant_t(const CString& text);
    static _variant_t Null();
    static _variant_t Int64(std::int64_t value);
    // An integer that brings its decimal digits along, as a recordset keeps them: turning it
    // into text then shares them.
    static _variant_t IntegerWithDigits(std::int64_t value, _bstr_t digits);

    VARENUM vt() const;
    const std::int64_t& integer() const;
    const double& real() const;
    const _bstr_t& text() const;
    // The value as text, as VariantChangeType converts it; a null raises _com_error.
    operator _bstr_t() const&;
    operator _bstr_t() &&
    {
        if (m_vt == VT_BSTR)
            return std::move(m_text);
        return convertedToText();
    }

private:
    _bstr_t convertedToText() const;

    VARENUM m_vt = VT_EMPTY;
    std::int64_t m_integer = 0;
    double m_real = 0.0;
    _bstr_t m_text;
};

// Converts to VT_BSTR: text unchanged, integers as decimal digits, doubles with up to 15
// significant digits and '.' as the decimal point, empty as empty text. A null cannot be
// converted: DISP_E_TYPEMISMATCH.
_variant_t VariantChangeTypeToText(const _variant_t& value);
