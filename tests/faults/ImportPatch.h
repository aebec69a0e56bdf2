#pragma once
// Replaces one entry of a module's import table for the life of the object:
// every call that module makes to the imported function goes to the
// replacement instead. Nothing else in the process is affected.

#include <windows.h>

class ImportPatch
{
public:
    // pszDll is matched without regard to case (the table may say
    // "KERNEL32.dll" or "MFPlat.DLL"); imports by ordinal are not found.
    // *ppfnOriginal, when given, receives the function the table named
    // before the replacement is written, so a replacement may forward to it.
    ImportPatch(HMODULE hModule, const char* pszDll, const char* pszFunction, void* pfnReplacement,
                void* volatile* ppfnOriginal = nullptr);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    bool IsActive() const { return m_pSlot != nullptr; }
    // The function the table named before the patch.
    void* Original() const { return m_pfnOriginal; }

private:
    static void Write(void** pSlot, void* pfnValue);

    void** m_pSlot = nullptr;
    void* m_pfnOriginal = nullptr;
};
