#include "RowStore.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "CodePage.h"
#include "ComError.h"

namespace {

// The most characters of a 64-bit integer in decimal, its sign included.
constexpr std::size_t kIntegerDigits = 20;
// The room of a store's first block: a few hundred rows of the program's tables. A result that
// needs more goes on in large blocks.
constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;

} // namespace

RowStore::RowStore() = default;

RowStore::~RowStore()
{
    if (m_text)
        m_text->Release();
}

void RowStore::reset(int columns)
{
    m_columns = columns;
    m_rows = 0;
    m_cells.clear();
    m_numbers.clear();
    if (!m_text)
        return;
    // Texts still shared with values handed out stay; the next ones follow them.
    if (m_text->Shared()) {
        m_start = m_text->size();
        return;
    }
    m_text->clear();
    m_start = 0;
}

void RowStore::release()
{
    reset(0);
    m_cells.release();
    m_numbers.release();
    if (m_text && m_text->Shared())
        m_text->GiveBackUnusedRoom();
    if (m_text)
        m_text->Release();
    m_text = nullptr;
    m_start = 0;
}

void RowStore::addCell(Kind kind, std::size_t where, std::size_t length, std::size_t number)
{
    if (where > std::numeric_limits<std::uint32_t>::max() || length > kLengthMask ||
        number > std::numeric_limits<std::uint32_t>::max())
        throw _com_error(E_OUTOFMEMORY);
    const Cell cell{static_cast<std::uint32_t>(where),
                    static_cast<std::uint32_t>(length) |
                        (static_cast<std::uint32_t>(kind) << kKindShift),
                    static_cast<std::uint32_t>(number)};
    m_cells.append(&cell, 1);
}

void RowStore::addNull()
{
    addCell(Kind::Null, 0);
}

void RowStore::addInteger(std::int64_t value)
{
    char* digits = textRoom(0, kIntegerDigits);
    const std::size_t length = static_cast<std::size_t>(
        std::to_chars(digits, digits + kIntegerDigits, value).ptr - digits);
    Number number{};
    number.integer = value;
    addCell(Kind::Integer, m_text->size(), length, m_numbers.size());
    m_numbers.append(&number, 1);
    digits[length] = '\0';
    m_text->grow(length + 1);
}

void RowStore::addReal(double value)
{
    Number number{};
    number.real = value;
    addCell(Kind::Real, 0, 0, m_numbers.size());
    m_numbers.append(&number, 1);
}

// The block's room is fixed, so this store's texts, and the read bytes of the one being read,
// go on in a new block: none of them has been handed out yet. A block that no value shares any
// more is left behind, and one that does is left to the values.
void RowStore::moveToNewBlock(std::size_t read, std::size_t bytes)
{
    const std::size_t kept = m_text ? m_text->size() - m_start + read : 0;
    std::size_t wanted = kept + bytes + 1;
    // A store read to its end without a value handed out grows by doubling.
    if (m_text && !m_text->Shared())
        wanted = std::max(wanted, 2 * m_text->capacity());
    TextBlock* fresh = m_text ? TextBlock::Create(wanted)
                              : TextBlock::CreateSmall(std::max(wanted, kFirstBlockBytes));
    if (m_text) {
        std::memcpy(fresh->data(), m_text->data() + m_start, kept);
        fresh->grow(kept - read);
        const std::size_t shift = m_start;
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            Cell& cell = m_cells.data()[i];
            const auto kind = static_cast<Kind>(cell.lengthAndKind >> kKindShift);
            if (kind == Kind::Text || kind == Kind::Integer)
                cell.where -= static_cast<std::uint32_t>(shift);
        }
        m_text->Release();
    }
    m_text = fresh;
    m_start = 0;
}

char* RowStore::textRoom(std::size_t read, std::size_t bytes)
{
    if (!m_text || m_text->size() + read + bytes + 1 > m_text->capacity())
        moveToNewBlock(read, bytes);
    return m_text->data() + m_text->size();
}

void RowStore::addText(std::size_t bytes)
{
    addCell(Kind::Text, m_text->size(), bytes);
    m_text->data()[m_text->size() + bytes] = '\0';
    m_text->grow(bytes + 1);
}

std::size_t RowStore::textBytes() const
{
    return m_text ? m_text->size() - m_start : 0;
}

bool RowStore::textsWellFormedFrom(std::size_t bytes) const
{
    if (!m_text)
        return true;
    return IsWellFormedUtf8(
        std::string_view(m_text->data() + m_start + bytes, m_text->size() - m_start - bytes));
}

void RowStore::seal()
{
    m_rows = m_columns == 0 ? 0 : m_cells.size() / static_cast<std::size_t>(m_columns);
}

void RowStore::copyRows(const RowStore& other, std::size_t first)
{
    const auto columns = static_cast<std::size_t>(other.m_columns);
    for (std::size_t i = first * columns; i < other.m_rows * columns; ++i) {
        const Cell& cell = other.m_cells.data()[i];
        const std::size_t length = cell.lengthAndKind & kLengthMask;
        switch (static_cast<Kind>(cell.lengthAndKind >> kKindShift)) {
        case Kind::Text:
            std::copy_n(other.m_text->data() + cell.where, length, textRoom(0, length));
            addText(length);
            break;
        case Kind::Integer:
            addInteger(other.m_numbers.data()[cell.number].integer);
            break;
        case Kind::Real:
            addReal(other.m_numbers.data()[cell.number].real);
            break;
        case Kind::Null:
            addNull();
            break;
        }
    }
    seal();
}
