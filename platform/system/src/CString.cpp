/*
 * Holds a text in one std::string and hands it out as a C string or as the string itself; a null
 * pointer at construction gives an empty text.
 */
#include "CString.h"

#include <utility>

CString::CString(const char* text) : m_text(text ? text : "") {}

CString::CString(std::string text) : m_text(std::move(text)) {}

CString::CString(std::string_view text) : m_text(text) {}

// Copies exactly length bytes, NULs included, so text needs no terminator; length must not be
// negative.
void CString::SetString(const char* text, int length)
{
    m_text.assign(text, static_cast<std::size_t>(length));
}

int CString::GetLength() const
{
    return static_cast<int>(m_text.size());
}

bool CString::IsEmpty() const
{
    return m_text.empty();
}

void CString::Empty()
{
    m_text.clear();
}

// The pointer holds only until the text is changed or destroyed.
CString::operator const char*() const
{
    return m_text.c_str();
}

const std::string& CString::str() const
{
    return m_text;
}

CString operator+(const CString& left, const CString& right)
{
    return CString(left.m_text + right.m_text);
}

bool operator==(const CString& left, const CString& right)
{
    return left.m_text == right.m_text;
}
