#pragma once
// Random VARIANTs as callers hand them in: a value of every automation type,
// references to values, and arrays of several element types, dimensions and
// lower bounds. The pool owns every string, array, object reference and
// referenced value it made and frees them when it goes; its VARIANTs are
// handed out as plain copies that the caller never clears.

#include <windows.h>
#include <oleauto.h>

#include <memory>
#include <random>
#include <vector>

class VariantPool
{
public:
    // pObject is the object that VT_UNKNOWN values may carry (null: none);
    // the caller keeps it alive for the pool's life.
    explicit VariantPool(IUnknown* pObject);
    ~VariantPool();
    VariantPool(const VariantPool&) = delete;
    VariantPool& operator=(const VariantPool&) = delete;

    // One value of a type chosen from every VARTYPE a VARIANT may hold,
    // and a few it may not.
    VARIANT Scalar(std::mt19937& random);
    // A VT_BYREF form whose pointer leads to a value the pool holds.
    VARIANT Reference(std::mt19937& random);
    // A VT_ARRAY of some element type, 1 to 3 dimensions, random bounds.
    VARIANT Array(std::mt19937& random);
    // Any of the three.
    VARIANT Any(std::mt19937& random);

    BSTR String(const OLECHAR* pszText);
    // The pool destroys the array when it goes.
    SAFEARRAY* Own(SAFEARRAY* pArray);

private:
    VARIANT* NewStorage();

    IUnknown* m_pObject;
    std::vector<BSTR> m_strings;
    std::vector<SAFEARRAY*> m_arrays;
    std::vector<std::unique_ptr<VARIANT>> m_storage;
};
