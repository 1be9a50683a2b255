#include "CString.h"

#include <utility>

#include "TextBlock.h"

CString::CString(const char* text) : m_text(text ? text : "") {}

CString::CString(std::string text) : m_text(std::move(text)) {}

CString::CString(std::string_view text) : m_text(text) {}

CString::CString(TextBlock* block, const char* text, std::size_t bytes)
    : m_block(block), m_shared(text), m_sharedBytes(bytes)
{
    m_block->AddRef();
}

CString::CString(const CString& other)
    : m_text(other.m_text), m_block(other.m_block), m_shared(other.m_shared),
      m_sharedBytes(other.m_sharedBytes)
{
    if (m_block)
        m_block->AddRef();
}

CString::CString(CString&& other) noexcept
{
    swap(other);
}

CString& CString::operator=(CString other) noexcept
{
    swap(other);
    return *this;
}

CString::~CString()
{
    if (m_block)
        m_block->Release();
}

void CString::swap(CString& other) noexcept
{
    std::swap(m_text, other.m_text);
    std::swap(m_block, other.m_block);
    std::swap(m_shared, other.m_shared);
    std::swap(m_sharedBytes, other.m_sharedBytes);
}

void CString::own() const
{
    if (!m_block)
        return;
    m_text.assign(m_shared, m_sharedBytes);
    std::exchange(m_block, nullptr)->Release();
}

void CString::SetString(const char* text, int length)
{
    if (m_block) {
        // The text may stand in the block that this string drops.
        std::string copied(text, static_cast<std::size_t>(length));
        std::exchange(m_block, nullptr)->Release();
        m_text = std::move(copied);
        return;
    }
    m_text.assign(text, static_cast<std::size_t>(length));
}

int CString::GetLength() const
{
    return static_cast<int>(view().size());
}

bool CString::IsEmpty() const
{
    return view().empty();
}

void CString::Empty()
{
    *this = CString();
}

CString::operator const char*() const
{
    return m_block ? m_shared : m_text.c_str();
}

const std::string& CString::str() const
{
    own();
    return m_text;
}

std::string_view CString::view() const
{
    return m_block ? std::string_view(m_shared, m_sharedBytes) : std::string_view(m_text);
}

CString operator+(const CString& left, const CString& right)
{
    std::string joined(left.view());
    joined += right.view();
    return CString(std::move(joined));
}

bool operator==(const CString& left, const CString& right)
{
    return left.view() == right.view();
}
