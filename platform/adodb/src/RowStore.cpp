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
    for (TextBlock* block : m_blocks)
        block->Release();
}

void RowStore::releaseBlocksBeforeLast()
{
    if (m_blocks.size() < 2)
        return;
    for (std::size_t i = 0; i + 1 < m_blocks.size(); ++i)
        m_blocks[i]->Release();
    m_blocks.erase(m_blocks.begin(), m_blocks.end() - 1);
}

void RowStore::reset(int columns)
{
    m_columns = columns;
    m_rows = 0;
    m_cells.clear();
    m_numbers.clear();
    m_textBytes = 0;
    releaseBlocksBeforeLast();
    if (m_blocks.empty())
        return;
    // Texts still shared with values handed out stay; the next ones follow them.
    TextBlock* last = m_blocks.back();
    if (last->Shared()) {
        m_start = last->size();
        return;
    }
    last->clear();
    m_start = 0;
}

void RowStore::release()
{
    reset(0);
    m_cells.release();
    m_numbers.release();
    if (!m_blocks.empty()) {
        if (m_blocks.back()->Shared())
            m_blocks.back()->GiveBackUnusedRoom();
        m_blocks.back()->Release();
        m_blocks.clear();
    }
    m_start = 0;
}

// A text's cell, where the last block is at: the text or the digits stand there.
void RowStore::addCell(Kind kind, std::size_t length, std::size_t number)
{
    const std::size_t where =
        kind == Kind::Text || kind == Kind::Integer ? m_blocks.back()->size() : 0;
    if (where > std::numeric_limits<std::uint32_t>::max() || length > kLengthMask ||
        number > std::numeric_limits<std::uint32_t>::max())
        throw _com_error(E_OUTOFMEMORY);
    const Cell cell{static_cast<std::uint32_t>(where),
                    static_cast<std::uint32_t>(length) |
                        (static_cast<std::uint32_t>(kind) << kKindShift),
                    static_cast<std::uint32_t>(number),
                    static_cast<std::uint32_t>(m_blocks.empty() ? 0 : m_blocks.size() - 1)};
    m_cells.append(&cell, 1);
}

void RowStore::addNull()
{
    addCell(Kind::Null);
}

void RowStore::addInteger(std::int64_t value)
{
    char* digits = textRoom(0, kIntegerDigits);
    const std::size_t length = static_cast<std::size_t>(
        std::to_chars(digits, digits + kIntegerDigits, value).ptr - digits);
    Number number{};
    number.integer = value;
    addCell(Kind::Integer, length, m_numbers.size());
    m_numbers.append(&number, 1);
    digits[length] = '\0';
    m_blocks.back()->grow(length + 1);
    m_textBytes += length + 1;
}

void RowStore::addReal(double value)
{
    Number number{};
    number.real = value;
    addCell(Kind::Real, 0, m_numbers.size());
    m_numbers.append(&number, 1);
}

// A block's room is fixed, so the text being read goes on in a new one, its read bytes with
// it; the texts before stay where they are.
void RowStore::addBlock(std::size_t read, std::size_t bytes)
{
    const std::size_t wanted = read + bytes + 1;
    TextBlock* fresh = m_blocks.empty() ? TextBlock::CreateSmall(std::max(wanted, kFirstBlockBytes))
                                        : TextBlock::Create(wanted);
    try {
        m_blocks.push_back(fresh);
    } catch (...) {
        fresh->Release();
        throw;
    }
    if (read > 0)
        std::memcpy(fresh->data(),
                    m_blocks[m_blocks.size() - 2]->data() + m_blocks[m_blocks.size() - 2]->size(),
                    read);
}

char* RowStore::textRoom(std::size_t read, std::size_t bytes)
{
    if (m_blocks.empty() ||
        m_blocks.back()->size() + read + bytes + 1 > m_blocks.back()->capacity())
        addBlock(read, bytes);
    return m_blocks.back()->data() + m_blocks.back()->size();
}

void RowStore::addText(std::size_t bytes)
{
    TextBlock* block = m_blocks.back();
    addCell(Kind::Text, bytes);
    block->data()[block->size() + bytes] = '\0';
    block->grow(bytes + 1);
    m_textBytes += bytes + 1;
}

std::size_t RowStore::textBytes() const
{
    return m_textBytes;
}

bool RowStore::textsWellFormedFrom(std::size_t bytes) const
{
    std::size_t skipped = bytes;
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const TextBlock& block = *m_blocks[i];
        const std::size_t start = i == 0 ? m_start : 0;
        const std::size_t length = block.size() - start;
        if (skipped >= length) {
            skipped -= length;
            continue;
        }
        if (!IsWellFormedUtf8(std::string_view(block.data() + start + skipped, length - skipped)))
            return false;
        skipped = 0;
    }
    return true;
}

void RowStore::seal()
{
    // Division drops an unfinished row: 11 cells in 4 columns make 2 rows.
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
            std::copy_n(other.m_blocks[cell.block]->data() + cell.where, length,
                        textRoom(0, length));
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
