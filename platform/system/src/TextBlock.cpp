#include "TextBlock.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Large blocks given back, kept for the next result rather than returned to the system, which
// would fault their pages in again: at most as many as the largest result held at once. Never
// destroyed, since global objects that hold blocks may give them back after it would be.
std::vector<char*>& spareLargeBlocks()
{
    static auto* spare = new std::vector<char*>;
    return *spare;
}

// Room aligned to a large page, so that the system can back it with large pages; where it
// offers none, or declines, it is faulted in page by page as any other memory.
char* allocateInLargePages(std::size_t bytes)
{
    void* data = nullptr;
    if (posix_memalign(&data, TextBlock::kLargeBytes, bytes) != 0)
        throw std::bad_alloc();
    madvise(data, bytes, MADV_HUGEPAGE);
    return static_cast<char*>(data);
}

char* allocateLarge()
{
    std::vector<char*>& spare = spareLargeBlocks();
    if (spare.empty())
        return allocateInLargePages(TextBlock::kLargeBytes);
    char* data = spare.back();
    spare.pop_back();
    return data;
}

// Keeps a large block's room for the next one, or gives it back.
void keep(char* data, bool large)
{
    if (large) {
        try {
            spareLargeBlocks().push_back(data);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    std::free(data);
}

char* allocateExact(std::size_t bytes)
{
    void* data = std::malloc(bytes == 0 ? 1 : bytes);
    if (!data)
        throw std::bad_alloc();
    return static_cast<char*>(data);
}

} // namespace

TextBlock::TextBlock(char* data, std::size_t capacity, bool spare, bool inLargePages)
    : m_data(data), m_capacity(capacity), m_spare(spare), m_inLargePages(inLargePages)
{}

TextBlock::~TextBlock() = default;

TextBlock* TextBlock::Create(std::size_t bytes)
{
    const bool large = bytes <= kLargeBytes;
    // Larger still, in whole large pages.
    const std::size_t capacity =
        large ? kLargeBytes : (bytes + kLargeBytes - 1) / kLargeBytes * kLargeBytes;
    char* data = large ? allocateLarge() : allocateInLargePages(capacity);
    try {
        return new TextBlock(data, capacity, large, true);
    } catch (...) {
        keep(data, large);
        throw;
    }
}

TextBlock* TextBlock::CreateSmall(std::size_t bytes)
{
    if (!spareLargeBlocks().empty() && bytes <= kLargeBytes)
        return Create(bytes);
    char* data = allocateExact(bytes);
    try {
        return new TextBlock(data, bytes, false, false);
    } catch (...) {
        std::free(data);
        throw;
    }
}

TextBlock* TextBlock::Holding(std::string_view text)
{
    char* data = allocateExact(text.size() + 1);
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = '\0';
    TextBlock* block = nullptr;
    try {
        block = new TextBlock(data, text.size() + 1, false, false);
    } catch (...) {
        std::free(data);
        throw;
    }
    block->m_size = text.size() + 1;
    return block;
}

void TextBlock::GiveBackUnusedRoom()
{
    // Elsewhere the pages past the used bytes may hold another allocation's.
    if (!m_inLargePages)
        return;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t used = (m_size + page - 1) / page * page;
    if (used < m_capacity)
        madvise(m_data + used, m_capacity - used, MADV_DONTNEED);
}

void TextBlock::destroy()
{
    keep(m_data, m_spare);
    delete this;
}
