#pragma once

// The smart pointer of the component library: holds one reference to its object, or none. A
// copy takes a reference of its own, and each pointer gives its reference back when it is
// released, reassigned or destroyed; the object goes with its last reference. Through ->, a
// pointer that holds none raises E_POINTER.

#include <utility>

#include "ComError.h"
#include "ComObject.h"

template <class T> class _com_ptr_t
{
public:
    _com_ptr_t() = default;
    _com_ptr_t(const _com_ptr_t& other) : m_object(other.m_object)
    {
        if (m_object)
            m_object->AddRef();
    }
    _com_ptr_t& operator=(const _com_ptr_t& other)
    {
        _com_ptr_t copy(other);
        std::swap(m_object, copy.m_object);
        return *this;
    }
    ~_com_ptr_t()
    {
        Release();
    }

    HRESULT CreateInstance(const CLSID& classId)
    {
        Release();
        IUnknown* object = nullptr;
        const HRESULT hr = CoCreateInstance(classId, &object);
        if (FAILED(hr))
            return hr;
        m_object = dynamic_cast<T*>(object);
        if (!m_object) {
            object->Release();
            return E_INVALIDARG;
        }
        return S_OK;
    }
    HRESULT CreateInstance(const char* progId)
    {
        CLSID classId{};
        const HRESULT hr = CLSIDFromProgID(progId, &classId);
        return FAILED(hr) ? (Release(), hr) : CreateInstance(classId);
    }

    void Release()
    {
        if (T* object = m_object) {
            m_object = nullptr;
            object->Release();
        }
    }

    T* operator->() const
    {
        if (!m_object)
            throw _com_error(E_POINTER);
        return m_object;
    }
    T* GetInterfacePtr() const
    {
        return m_object;
    }
    explicit operator bool() const
    {
        return m_object != nullptr;
    }

private:
    T* m_object = nullptr;
};
