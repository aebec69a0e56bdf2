#pragma once
// QueryInterface over the interfaces an object answers, listed as types. The
// first is the object's identity, the one that IUnknown gets; each of them
// answers its own identifier. An interface that the object reaches along two
// paths (IUnknown itself, say) cannot be listed: the cast to it would be
// ambiguous.

#include <windows.h>
#include <unknwn.h>

template <class Identity, class... Others>
struct InterfaceTable
{
    // A null out pointer gives E_POINTER; an interface of the table, the
    // interface with a new reference and S_OK; any other, a null pointer and
    // E_NOINTERFACE.
    template <class Object>
    static HRESULT Query(Object* pObject, REFIID riid, void** ppv)
    {
        if (!ppv) return E_POINTER;
        IUnknown* pFound = riid == IID_IUnknown ? static_cast<Identity*>(pObject) : Find<Identity, Others...>(pObject, riid);
        *ppv = pFound;
        if (!pFound) return E_NOINTERFACE;
        pFound->AddRef();
        return S_OK;
    }

private:
    template <class Interface, class... Rest, class Object>
    static IUnknown* Find(Object* pObject, REFIID riid)
    {
        if (riid == __uuidof(Interface)) return static_cast<Interface*>(pObject);
        if constexpr (sizeof...(Rest) > 0) return Find<Rest...>(pObject, riid);
        else return nullptr;
    }
};
