/*
 * Redirects one imported function by walking the loaded module's PE headers to the table slot its
 * calls go through, and swapping the pointer there. The constructor saves the old pointer and
 * hands it out before writing the new one; the destructor writes it back. If no slot is found,
 * nothing is written and both ends do nothing.
 */
#include "faults/ImportPatch.h"

namespace
{
template <typename T>
T* At(HMODULE hModule, DWORD rva)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(hModule) + rva);
}

void** FindSlot(HMODULE hModule, const char* pszDll, const char* pszFunction)
{
    auto* pDos = reinterpret_cast<IMAGE_DOS_HEADER*>(hModule);
    if (!pDos || pDos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    auto* pNt = At<IMAGE_NT_HEADERS>(hModule, static_cast<DWORD>(pDos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& imports = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;

    for (auto* pDesc = At<IMAGE_IMPORT_DESCRIPTOR>(hModule, imports.VirtualAddress); pDesc->Name; ++pDesc)
    {
        if (lstrcmpiA(At<char>(hModule, pDesc->Name), pszDll) != 0) continue;
        const DWORD namesRva = pDesc->OriginalFirstThunk ? pDesc->OriginalFirstThunk : pDesc->FirstThunk;
        auto* pNames = At<IMAGE_THUNK_DATA>(hModule, namesRva);
        auto* pSlots = At<IMAGE_THUNK_DATA>(hModule, pDesc->FirstThunk);
        // The loader has put addresses into FirstThunk, so names are read from the other array.
        // Entry n of one belongs to entry n of the other, hence the joint step.
        for (; pNames->u1.AddressOfData; ++pNames, ++pSlots)
        {
            if (IMAGE_SNAP_BY_ORDINAL(pNames->u1.Ordinal)) continue;
            auto* pByName = At<IMAGE_IMPORT_BY_NAME>(hModule, static_cast<DWORD>(pNames->u1.AddressOfData));
            if (lstrcmpA(reinterpret_cast<const char*>(pByName->Name), pszFunction) == 0)
                return reinterpret_cast<void**>(&pSlots->u1.Function);
        }
    }
    return nullptr;
}
}

ImportPatch::ImportPatch(HMODULE hModule, const char* pszDll, const char* pszFunction, void* pfnReplacement,
                         void* volatile* ppfnOriginal)
{
    m_pSlot = FindSlot(hModule, pszDll, pszFunction);
    if (!m_pSlot) return;
    m_pfnOriginal = *m_pSlot;
    if (ppfnOriginal) *ppfnOriginal = m_pfnOriginal;
    Write(m_pSlot, pfnReplacement);
}

ImportPatch::~ImportPatch()
{
    if (m_pSlot) Write(m_pSlot, m_pfnOriginal);
}

void ImportPatch::Write(void** pSlot, void* pfnValue)
{
    DWORD dwOld = 0;
    // Import pages may be read-only, so they are opened for the swap and then get their old
    // protection back.
    if (!VirtualProtect(pSlot, sizeof(void*), PAGE_READWRITE, &dwOld)) return;
    InterlockedExchangePointer(pSlot, pfnValue);
    VirtualProtect(pSlot, sizeof(void*), dwOld, &dwOld);
}
