/*
 * Does the work around a streaming run: makes and empties the output folder, builds the callback
 * object from the options, words some of the messages, and serves a thread's windows while it
 * waits for another thread. The functions share no state. CheckCallbackReleased belongs at the
 * end, after the callback has been unbound, when only the caller's reference is expected.
 */
#include "RunSupport.h"

#include "HostReport.h"

namespace
{
bool IsDirectory(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void DeleteMatching(const std::string& folder, const char* pszPattern)
{
    WIN32_FIND_DATAA found;
    HANDLE hFind = FindFirstFileA((folder + "\\" + pszPattern).c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do
    {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(hFind, &found));
    FindClose(hFind);
}
}

HRESULT PrepareOutputFolder(const std::string& path)
{
    // Each prefix that ends before a separator, and then the whole path, is created in turn,
    // parents first: C:\out\run gives C:, C:\out and C:\out\run. Starting at 1 keeps a leading
    // separator from giving an empty prefix, on which back() is undefined.
    for (size_t i = 1; i <= path.size(); ++i)
    {
        if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
        std::string prefix = path.substr(0, i);
        if (prefix.back() == ':' || IsDirectory(prefix)) continue;
        // ERROR_ALREADY_EXISTS is let through because something else may have made the folder
        // since the test; if the whole path names a file, the check after the loop fails.
        if (!CreateDirectoryA(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return ReportFailure(HRESULT_FROM_WIN32(GetLastError()), "cannot create the output folder " + prefix);
    }
    if (!IsDirectory(path)) return ReportFailure(HRESULT_FROM_WIN32(ERROR_DIRECTORY), path + " is not a folder");
    DeleteMatching(path, "frame????.bmp");
    DeleteMatching(path, "frame????.png");
    DeleteMatching(path, "contact-sheet.png");
    return S_OK;
}

HRESULT CreateHostCallback(const CHostOptions& options, const CFrameSource& source, CHostCallback** ppCallback)
{
    return CreateHostCallback(options, source.Palette(), ppCallback);
}

HRESULT CreateHostCallback(const CHostOptions& options, const CDibPalette& palette, CHostCallback** ppCallback)
{
    *ppCallback = nullptr;
    // Success with a null pointer means that no callback was asked for, so callers must test the
    // pointer as well as the result.
    if (!options.BindsCallback()) return S_OK;
    CHostCallback::Settings settings;
    settings.bDraw = options.bDraw;
    settings.dropEvery = options.dropEvery;
    settings.repeatEvery = options.repeatEvery;
    settings.slowMs = options.slowMs;
    settings.palette = palette;
    HRESULT hr = CHostCallback::Create(settings, ppCallback);
    if (FAILED(hr)) return ReportFailure(hr, "making the callback failed");
    return S_OK;
}

std::string DescribeCallback(const CHostOptions& options)
{
    if (!options.BindsCallback()) return "none";
    std::string text;
    if (options.bDraw) text += "draw, ";
    if (options.dropEvery) text += "drop every " + std::to_string(options.dropEvery) + ", ";
    if (options.repeatEvery) text += "repeat every " + std::to_string(options.repeatEvery) + ", ";
    if (options.slowMs) text += std::to_string(options.slowMs) + " ms per call, ";
    return text + (options.thread == CallbackThread::Owner ? "owner thread" : "streaming thread");
}

std::string OutOfMemoryMessage(const CHostOptions& options)
{
    const std::string bits = std::to_string(sizeof(void*) * 8) + "-bit";
    if (!options.inputs.empty()) return "not enough memory for frames of the input files' size in this " + bits + " process";
    return "not enough memory for frames of " + std::to_string(options.width) + "x" + std::to_string(options.height)
           + " in this " + bits + " process; try a smaller --size";
}

void PumpUntilSignalled(HANDLE hThread)
{
    for (;;)
    {
        DWORD wait = MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_ALLINPUT);
        // WAIT_OBJECT_0 + 1 stands for messages in the queue; a signalled handle or a failed wait
        // ends the loop.
        if (wait != WAIT_OBJECT_0 + 1) return;
        PumpPending();
    }
}

void PumpPending()
{
    MSG msg;
    // The queue is emptied before the next wait, since MsgWaitForMultipleObjects does not wake for
    // messages that were already seen and left there.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void CheckCallbackReleased(const CHostCallback& callback)
{
    // One reference is the caller's own, so a count of 3 is reported as 2 still held.
    if (callback.References() != 1)
        ReportMessage("warning: the transform still holds " + std::to_string(callback.References() - 1)
                      + " references to the callback object after it was removed and released");
}
