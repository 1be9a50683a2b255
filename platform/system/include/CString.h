#pragma once

// 8-bit text in the system code page, which on this platform is UTF-8. A string made from a
// text that stands in a shared block refers to it there rather than copying it, until it is
// changed.

#include <string>
#include <string_view>

class TextBlock;

class CString
{
public:
    CString() = default;
    CString(const char* text);
    CString(std::string text);
    CString(std::string_view text);
    // The bytes at text, which block holds followed by a NUL: the string keeps a reference.
    CString(TextBlock* block, const char* text, std::size_t bytes);
    CString(const CString& other);
    CString(CString&& other) noexcept;
    CString& operator=(CString other) noexcept;
    ~CString();

    // The length bytes at text, in the room the string already has.
    void SetString(const char* text, int length);

    int GetLength() const;
    bool IsEmpty() const;
    void Empty();

    operator const char*() const;
    const std::string& str() const;
    std::string_view view() const;
    // The block whose bytes the string refers to, or nullptr while it holds its own.
    TextBlock* SharedBlock() const
    {
        return m_block;
    }

    friend CString operator+(const CString& left, const CString& right);
    friend bool operator==(const CString& left, const CString& right);

private:
    void swap(CString& other) noexcept;
    // Copies the shared bytes into the string's own, dropping the reference.
    void own() const;

    mutable std::string m_text;
    mutable TextBlock* m_block = nullptr;
    const char* m_shared = nullptr;
    std::size_t m_sharedBytes = 0;
};
