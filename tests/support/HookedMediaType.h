#pragma once
// A media type of the host's own that hands every call to a real one and runs
// a hook once, at the first call it gets after Arm: a way to act at a known
// point inside an operation that reads the type (SetOutputType, say).

#include "com/ComUnknown.h"
#include "util/ComPtr.h"

#include <functional>
#include <mfobjects.h>

class HookedMediaType : public ComUnknown<IMFMediaType>
{
public:
    static ComPtr<HookedMediaType> Create(IMFMediaType* pReal);
    void Arm(std::function<void()> hook) { m_hook = std::move(hook); }

    // IMFAttributes is the type's first part: the same pointer answers it.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        return ComUnknown::QueryInterface(riid == IID_IMFAttributes ? IID_IMFMediaType : riid, ppv);
    }

    STDMETHODIMP GetItem(REFGUID key, PROPVARIANT* pValue) override;
    STDMETHODIMP GetItemType(REFGUID key, MF_ATTRIBUTE_TYPE* pType) override;
    STDMETHODIMP CompareItem(REFGUID key, REFPROPVARIANT value, BOOL* pbResult) override;
    STDMETHODIMP Compare(IMFAttributes* pTheirs, MF_ATTRIBUTES_MATCH_TYPE type, BOOL* pbResult) override;
    STDMETHODIMP GetUINT32(REFGUID key, UINT32* pValue) override;
    STDMETHODIMP GetUINT64(REFGUID key, UINT64* pValue) override;
    STDMETHODIMP GetDouble(REFGUID key, double* pValue) override;
    STDMETHODIMP GetGUID(REFGUID key, GUID* pValue) override;
    STDMETHODIMP GetStringLength(REFGUID key, UINT32* pcch) override;
    STDMETHODIMP GetString(REFGUID key, LPWSTR pwsz, UINT32 cch, UINT32* pcch) override;
    STDMETHODIMP GetAllocatedString(REFGUID key, LPWSTR* ppwsz, UINT32* pcch) override;
    STDMETHODIMP GetBlobSize(REFGUID key, UINT32* pcb) override;
    STDMETHODIMP GetBlob(REFGUID key, UINT8* pBuf, UINT32 cb, UINT32* pcb) override;
    STDMETHODIMP GetAllocatedBlob(REFGUID key, UINT8** ppBuf, UINT32* pcb) override;
    STDMETHODIMP GetUnknown(REFGUID key, REFIID riid, LPVOID* ppv) override;
    STDMETHODIMP SetItem(REFGUID key, REFPROPVARIANT value) override;
    STDMETHODIMP DeleteItem(REFGUID key) override;
    STDMETHODIMP DeleteAllItems() override;
    STDMETHODIMP SetUINT32(REFGUID key, UINT32 value) override;
    STDMETHODIMP SetUINT64(REFGUID key, UINT64 value) override;
    STDMETHODIMP SetDouble(REFGUID key, double value) override;
    STDMETHODIMP SetGUID(REFGUID key, REFGUID value) override;
    STDMETHODIMP SetString(REFGUID key, LPCWSTR pwsz) override;
    STDMETHODIMP SetBlob(REFGUID key, const UINT8* pBuf, UINT32 cb) override;
    STDMETHODIMP SetUnknown(REFGUID key, IUnknown* pUnknown) override;
    STDMETHODIMP LockStore() override;
    STDMETHODIMP UnlockStore() override;
    STDMETHODIMP GetCount(UINT32* pcItems) override;
    STDMETHODIMP GetItemByIndex(UINT32 index, GUID* pKey, PROPVARIANT* pValue) override;
    STDMETHODIMP CopyAllItems(IMFAttributes* pDest) override;

    STDMETHODIMP GetMajorType(GUID* pguidMajorType) override;
    STDMETHODIMP IsCompressedFormat(BOOL* pfCompressed) override;
    STDMETHODIMP IsEqual(IMFMediaType* pIMediaType, DWORD* pdwFlags) override;
    STDMETHODIMP GetRepresentation(GUID guidRepresentation, LPVOID* ppvRepresentation) override;
    STDMETHODIMP FreeRepresentation(GUID guidRepresentation, LPVOID pvRepresentation) override;

private:
    explicit HookedMediaType(IMFMediaType* pReal) : m_pReal(pReal) {}
    // The real type, after the hook has run if it was armed.
    IMFMediaType* Real();

    ComPtr<IMFMediaType> m_pReal;
    std::function<void()> m_hook;
};
