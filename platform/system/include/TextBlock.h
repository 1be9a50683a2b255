#pragma once

// Texts side by side in one block that several holders share by reference. Its room is fixed
// when it is made, so a text in it never moves: a recordset reads a result's texts into such
// blocks, and the values it hands out, the strings made from them and a list's cells refer to
// them where they stand, so that a text is copied once on its way from the driver to a list.
// References are counted plainly: every holder stays on the program's one thread.

#include <cstddef>
#include <string_view>

class TextBlock
{
public:
    // The room of a large block: one large page of the processor's, which a block of it fills.
    static constexpr std::size_t kLargeBytes = std::size_t{2} << 20;

    // An empty block with room for at least bytes, with one reference. Up to kLargeBytes it
    // is a large block, in large pages where the system offers them, taken from the ones
    // given back before when there are some: a large result, read block after block, then
    // faults no page in, however often it is read again. Beyond, a block of its own size.
    static TextBlock* Create(std::size_t bytes);
    // A block for a result that may stay small: a spare large one when there is one, which
    // costs nothing more, else one of its own size, not in large pages.
    static TextBlock* CreateSmall(std::size_t bytes);
    // A block that holds a copy of text alone.
    static TextBlock* Holding(std::string_view text);
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    void AddRef()
    {
        ++m_references;
    }
    void Release()
    {
        if (--m_references == 0)
            destroy();
    }
    bool Shared() const
    {
        return m_references > 1;
    }

    char* data()
    {
        return m_data;
    }
    const char* data() const
    {
        return m_data;
    }
    std::size_t size() const
    {
        return m_size;
    }
    std::size_t capacity() const
    {
        return m_capacity;
    }
    // Marks bytes more after the used ones as used.
    void grow(std::size_t bytes)
    {
        m_size += bytes;
    }
    void clear()
    {
        m_size = 0;
    }
    // Gives the pages of a large block past its used bytes back to the system, for a block
    // that the texts in it keep once no more are added: a large page would hold them all.
    // They come back, empty, when the block is written again.
    void GiveBackUnusedRoom();

private:
    TextBlock(char* data, std::size_t capacity, bool spare, bool inLargePages);
    ~TextBlock();
    void destroy();

    char* m_data;
    std::size_t m_size = 0;
    const std::size_t m_capacity;
    const bool m_spare;
    // Aligned to a large page, its room whole large pages.
    const bool m_inLargePages;
    unsigned long m_references = 1;
};
