#pragma once

// A growing array of plain values kept with realloc: a large one grows where it stands, so
// a list filled to tens of megabytes never holds its old and new copies at once.

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <class T> class GrowableBuffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowableBuffer() = default;
    GrowableBuffer(const GrowableBuffer&) = delete;
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;
    ~GrowableBuffer()
    {
        std::free(m_data);
    }

    T* data()
    {
        return m_data;
    }
    const T* data() const
    {
        return m_data;
    }
    std::size_t size() const
    {
        return m_size;
    }

    // Room for count more values after the ones in use; raises std::bad_alloc.
    T* reserveMore(std::size_t count)
    {
        if (m_size + count > m_capacity) {
            std::size_t capacity = m_capacity ? m_capacity : 4096;
            while (capacity < m_size + count)
                capacity *= 2;
            void* grown = std::realloc(m_data, capacity * sizeof(T));
            if (!grown)
                throw std::bad_alloc();
            m_data = static_cast<T*>(grown);
            m_capacity = capacity;
        }
        return m_data + m_size;
    }
    void grow(std::size_t count)
    {
        m_size += count;
    }
    void append(const T* values, std::size_t count)
    {
        if (count == 0)
            return;
        std::memcpy(reserveMore(count), values, count * sizeof(T));
        m_size += count;
    }
    void resize(std::size_t size)
    {
        if (size > m_size)
            reserveMore(size - m_size);
        m_size = size;
    }
    void clear()
    {
        m_size = 0;
    }
    // Empties it and gives its memory back.
    void release()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
