#pragma once

// 8-bit text in the system code page, which on this platform is UTF-8.

#include <string>
#include <string_view>

class CString
{
public:
    CString() = default;
    CString(const char* text);
    CString(std::string text);
    CString(std::string_view text);

    // The length bytes at text, in the room the string already has.
    void SetString(const char* text, int length);

    int GetLength() const;
    bool IsEmpty() const;
    void Empty();

    operator const char*() const;
    const std::string& str() const;

    friend CString operator+(const CString& left, const CString& right);
    friend bool operator==(const CString& left, const CString& right);

private:
    std::string m_text;
};
