/*
 * Builds random VARIANTs together with the memory they point to, and keeps that memory until the
 * pool is destroyed. Any draws a plain value, a reference or an array, and a reference to a
 * VARIANT gets its target from Scalar. Strings and arrays are entered in the pool's lists as they
 * are made, and the destructor frees them from there, so a VARIANT must not be used after its pool
 * is gone. The random choices all come from the caller's generator, so a seed repeats the same
 * sequence.
 */
#include "fuzz/VariantPool.h"

#include "fuzz/FuzzRun.h"

#include <cstring>

namespace
{
const VARTYPE kScalarTypes[] = { VT_EMPTY, VT_NULL,    VT_I2,   VT_I4,  VT_R4,   VT_R8,   VT_CY,  VT_DATE,
                                 VT_BSTR,  VT_DISPATCH, VT_ERROR, VT_BOOL, VT_DECIMAL, VT_I1, VT_UI1, VT_UI2,
                                 VT_UI4,   VT_I8,      VT_UI8,  VT_INT, VT_UINT, VT_UNKNOWN };
// Types no VARIANT holds by value, and numbers that are no type at all: their
// data is zero, so nothing behind them needs freeing. Never VT_BYREF: a
// reference must lead somewhere.
const VARTYPE kInvalidTypes[] = { VT_VOID, VT_HRESULT, VT_PTR, VT_SAFEARRAY, VT_LPSTR, VT_LPWSTR, VT_RECORD,
                                  VT_CLSID, VT_VARIANT, 15, 0x0FFF, 0x7FFF, VT_ARRAY };
const VARTYPE kReferencedTypes[] = { VT_I2,  VT_I4,      VT_R8,      VT_BOOL,   VT_UI1,
                                     VT_BSTR, VT_VARIANT, VT_UNKNOWN, VT_DECIMAL, VT_ARRAY | VT_UI1 };
// VT_UI1 stands twice, so byte arrays come up in two of eight draws.
const VARTYPE kElementTypes[] = { VT_UI1, VT_UI1, VT_I1, VT_I2, VT_I4, VT_R8, VT_BSTR, VT_VARIANT };
// 1e400 is beyond the range of a double. In the accented text the t is no hex digit, so it ends
// the escape before it.
const OLECHAR* const kTexts[] = { L"", L"0", L"1", L"-1", L"True", L"false", L"3.5", L"1e400", L"abc",
                                  L"0x10", L"\x00e9t\x00e9", L"  7  " };
// Automation's own true is -1; 1, 2 and 0x7FFF are nonzero values that callers may pass instead.
const SHORT kBooleans[] = { VARIANT_TRUE, VARIANT_FALSE, 1, 2, 0x7FFF };
// From 0x7FFFFF00 only 256 indexes fit in a LONG, while a one-dimensional array may get up to 300
// elements.
const LONG kLowerBounds[] = { 0, 0, 1, -1, -1000, 0x7FFFFF00 };

ULONGLONG RandomBits(std::mt19937& random)
{
    return (static_cast<ULONGLONG>(random()) << 32) | random();
}
}

VariantPool::VariantPool(IUnknown* pObject) : m_pObject(pObject) {}

// Strings and arrays are freed from their lists alone. The storage VARIANTs are released as plain
// memory without VariantClear, which would free their contents a second time, and m_pObject is not
// released because the constructor took no reference.
VariantPool::~VariantPool()
{
    for (BSTR bstr : m_strings) SysFreeString(bstr);
    for (SAFEARRAY* pArray : m_arrays) SafeArrayDestroy(pArray);
}

BSTR VariantPool::String(const OLECHAR* pszText)
{
    // A failed allocation is entered as null, which SysFreeString accepts.
    BSTR bstr = SysAllocString(pszText);
    m_strings.push_back(bstr);
    return bstr;
}

SAFEARRAY* VariantPool::Own(SAFEARRAY* pArray)
{
    // Null passes through unlisted, so a failed creation can be handed straight in. An array must
    // be entered once only, or it would be destroyed twice.
    if (pArray) m_arrays.push_back(pArray);
    return pArray;
}

VARIANT* VariantPool::NewStorage()
{
    // Each VARIANT is its own heap block, so its address stays the same when the vector grows.
    // References handed out earlier point at these addresses.
    m_storage.push_back(std::make_unique<VARIANT>());
    VARIANT* pStorage = m_storage.back().get();
    std::memset(pStorage, 0, sizeof(*pStorage));
    return pStorage;
}

VARIANT VariantPool::Scalar(std::mt19937& random)
{
    VARIANT value;
    std::memset(&value, 0, sizeof(value));
    // One value in ten has an odd type. Of those, three in four come from the table and the rest
    // are any 16-bit number without the VT_BYREF bit: 0x4003 becomes 3, a VT_I4 of zero.
    if (FuzzRun::Between(random, 0, 9) == 0)
    {
        V_VT(&value) = FuzzRun::Between(random, 0, 3) ? FuzzRun::OneOf(random, kInvalidTypes)
                                                      : static_cast<VARTYPE>(FuzzRun::Between(random, 0, 0xFFFF) & ~VT_BYREF);
        return value;
    }
    const VARTYPE vt = FuzzRun::OneOf(random, kScalarTypes);
    switch (vt)
    {
    case VT_BSTR:
        // One string in six is a null BSTR, which automation treats as an empty string.
        V_BSTR(&value) = FuzzRun::Between(random, 0, 5) ? String(FuzzRun::OneOf(random, kTexts)) : nullptr;
        break;
    case VT_BOOL: V_BOOL(&value) = FuzzRun::OneOf(random, kBooleans); break;
    case VT_UNKNOWN:
        // No AddRef is taken, so clearing the returned VARIANT would release a reference nobody
        // holds.
        V_UNKNOWN(&value) = FuzzRun::Between(random, 0, 1) ? m_pObject : nullptr;
        break;
    case VT_DISPATCH: break;  // the null object only
    case VT_ERROR:
        V_ERROR(&value) = FuzzRun::Between(random, 0, 1) ? DISP_E_PARAMNOTFOUND : static_cast<SCODE>(random());
        break;
    case VT_DECIMAL:
        V_DECIMAL(&value).Lo64 = RandomBits(random);
        V_DECIMAL(&value).Hi32 = random();
        // DECIMAL allows scales up to 28, so 29 and 30 are out of range.
        V_DECIMAL(&value).scale = static_cast<BYTE>(FuzzRun::Between(random, 0, 30));
        V_DECIMAL(&value).sign = FuzzRun::Between(random, 0, 1) ? DECIMAL_NEG : 0;
        break;
    // Fills all 8 bytes of the union, and a narrower type reads the low ones. One time in three
    // the number is just 0 to 3, so small values are common too. VT_EMPTY and VT_NULL also pass
    // here and carry data under a type that has none.
    default: V_UI8(&value) = FuzzRun::Between(random, 0, 2) ? RandomBits(random) : FuzzRun::Between(random, 0, 3);
    }
    V_VT(&value) = vt;  // after the DECIMAL, which overlays the type word
    return value;
}

VARIANT VariantPool::Reference(std::mt19937& random)
{
    VARIANT value;
    VariantInit(&value);
    VARIANT* pStorage = NewStorage();
    const VARTYPE vt = FuzzRun::OneOf(random, kReferencedTypes);
    switch (vt)
    {
    case VT_VARIANT:
        *pStorage = Scalar(random);
        // Scalar never sets VT_BYREF, so a reference leads to a value and not to a further
        // reference.
        V_VARIANTREF(&value) = pStorage;
        break;
    case VT_ARRAY | VT_UI1:
        // The reference needs the address of an array pointer, so the pointer itself lives in the
        // pool's storage while Own keeps the array.
        pStorage->parray = Own(SafeArrayCreateVector(VT_UI1, 0, FuzzRun::Between(random, 0, 1100)));
        V_ARRAYREF(&value) = &pStorage->parray;
        break;
    case VT_BSTR:
        pStorage->bstrVal = String(FuzzRun::OneOf(random, kTexts));
        V_BSTRREF(&value) = &pStorage->bstrVal;
        break;
    case VT_UNKNOWN:
        pStorage->punkVal = FuzzRun::Between(random, 0, 1) ? m_pObject : nullptr;
        V_UNKNOWNREF(&value) = &pStorage->punkVal;
        break;
    case VT_DECIMAL:
        // The storage began as zeros, so scale, sign and high part stay 0 and the value is a whole
        // number below 2^64.
        pStorage->decVal.Lo64 = RandomBits(random);
        V_DECIMALREF(&value) = &pStorage->decVal;
        break;
    default:
        pStorage->ullVal = RandomBits(random);
        V_BYREF(&value) = &pStorage->ullVal;  // every small value starts at the union's first byte
    }
    // The flag is joined to the target's type: a byte array gives 0x4000 | 0x2000 | 0x11 = 0x6011.
    V_VT(&value) = static_cast<VARTYPE>(VT_BYREF | vt);
    return value;
}

VARIANT VariantPool::Array(std::mt19937& random)
{
    const VARTYPE vt = FuzzRun::OneOf(random, kElementTypes);
    SAFEARRAYBOUND bounds[3] = {};
    const UINT cDims = FuzzRun::Between(random, 1, 3);
    // Keeps the total small with more dimensions: at most 12 * 12 * 12 = 1728 elements.
    const UINT cMaxPerDim = cDims == 1 ? 300 : 12;
    for (UINT i = 0; i < cDims; ++i)
    {
        // One dimension of 0 elements makes the product below 0, and then no byte is filled.
        bounds[i].cElements = FuzzRun::Between(random, 0, cMaxPerDim);
        bounds[i].lLbound = FuzzRun::OneOf(random, kLowerBounds);
    }
    VARIANT value;
    VariantInit(&value);
    SAFEARRAY* pArray = Own(SafeArrayCreate(vt, cDims, bounds));
    void* pData = nullptr;
    // Numbers get random bytes; strings and VARIANTs stay null and empty.
    const bool bNumbers = vt != VT_BSTR && vt != VT_VARIANT;
    if (pArray && bNumbers && SUCCEEDED(SafeArrayAccessData(pArray, &pData)))
    {
        BYTE* pBytes = static_cast<BYTE*>(pData);
        ULONG cElements = 1;
        for (UINT i = 0; i < cDims; ++i) cElements *= bounds[i].cElements;
        // Fills by bytes, not elements: 12 by 12 doubles are 144 * 8 = 1152 bytes.
        for (ULONG i = 0; i < cElements * SafeArrayGetElemsize(pArray); ++i) pBytes[i] = static_cast<BYTE>(random());
        // Ends the lock taken by SafeArrayAccessData; SafeArrayDestroy refuses an array that is
        // still locked.
        SafeArrayUnaccessData(pArray);
    }
    V_VT(&value) = static_cast<VARTYPE>(VT_ARRAY | vt);
    V_ARRAY(&value) = pArray;
    return value;
}

VARIANT VariantPool::Any(std::mt19937& random)
{
    // Of six equal draws, one gives a reference, one an array and four a plain value.
    switch (FuzzRun::Between(random, 0, 5))
    {
    case 0: return Reference(random);
    case 1: return Array(random);
    default: return Scalar(random);
    }
}
