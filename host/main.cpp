// mfhost: streams frames through the QxFVCallback transform as a Media
// Foundation host does, optionally with an application callback, and writes
// what comes out as BMP files.
#include "FrameSource.h"
#include "HostCallback.h"
#include "HostOptions.h"
#include "HostReport.h"
#include "StreamStats.h"
#include "TransformHost.h"

#include "util/ComPtr.h"

#include <windows.h>
#include <mfapi.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool IsDirectory(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folder and its missing parents, and removes the frames of an
// earlier run so that the folder shows this run only.
HRESULT PrepareOutputFolder(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i)
    {
        if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
        std::string prefix = path.substr(0, i);
        if (prefix.back() == ':' || IsDirectory(prefix)) continue;
        if (!CreateDirectoryA(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return ReportFailure(HRESULT_FROM_WIN32(GetLastError()), "cannot create the output folder " + prefix);
    }
    if (!IsDirectory(path)) return ReportFailure(HRESULT_FROM_WIN32(ERROR_DIRECTORY), path + " is not a folder");

    WIN32_FIND_DATAA found;
    HANDLE hFind = FindFirstFileA((path + "\\frame????.bmp").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE) return S_OK;
    do
    {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((path + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(hFind, &found));
    FindClose(hFind);
    return S_OK;
}

struct StreamJob
{
    CTransformHost* pHost;
    CFrameSource* pSource;
    const CHostOptions* pOptions;
    CStreamStats* pStats;
    HRESULT hr;
};

DWORD WINAPI StreamThread(void* pParameter)
{
    StreamJob* pJob = static_cast<StreamJob*>(pParameter);
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr))
    {
        pJob->hr = ReportFailure(hr, "CoInitializeEx on the streaming thread failed");
        return 1;
    }
    pJob->hr = pJob->pHost->Stream(*pJob->pSource, pJob->pOptions->outDir, !pJob->pOptions->BindsCallback(),
                                   pJob->pStats);
    CoUninitialize();
    return 0;
}

// Runs the messages of this thread's windows (the callback's dispatcher
// window among them) until the thread ends.
void PumpUntilSignalled(HANDLE hThread)
{
    for (;;)
    {
        DWORD wait = MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_ALLINPUT);
        if (wait != WAIT_OBJECT_0 + 1) return;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

void PumpPending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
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

int Run(const CHostOptions& options)
{
    CFrameSource source;
    std::string why;
    HRESULT hr = source.Open(options, &why);
    if (FAILED(hr))
    {
        ReportMessage(why);
        return 1;
    }
    if (!options.outDir.empty() && FAILED(PrepareOutputFolder(options.outDir))) return 1;

    CTransformHost host;
    const HRESULT hrCreate = options.create == CreateRoute::Dll
                                 ? host.Load(options.dllPath)
                                 : host.CreateRegistered(options.create, *source.Format().pSubtype);
    if (FAILED(hrCreate)) return 1;
    if (FAILED(host.Negotiate(source, options.bFlip))) return 1;

    ComPtr<CHostCallback> pCallback;
    const bool bOwner = options.thread == CallbackThread::Owner;
    if (options.BindsCallback())
    {
        CHostCallback::Settings settings;
        settings.bDraw = options.bDraw;
        settings.dropEvery = options.dropEvery;
        settings.repeatEvery = options.repeatEvery;
        settings.slowMs = options.slowMs;
        settings.palette = source.Palette();
        CHostCallback* pCreated = nullptr;
        if (FAILED(hr = CHostCallback::Create(settings, &pCreated))) return ReportFailure(hr, "making the callback failed"), 1;
        pCallback.Attach(pCreated);
        if (FAILED(host.BindCallback(static_cast<IQxVUserCallback2*>(pCallback.Get()), bOwner))) return 1;
    }

    std::printf("mfhost: %ux%u %s, %s -> %s, %u %s frames, callback: %s\n", source.Width(), source.Height(),
                source.Format().pszName, source.IsTopDown() ? "top-down" : "bottom-up",
                host.IsOutputTopDown() ? "top-down" : "bottom-up", source.FrameCount(),
                source.IsGenerated() ? "generated" : "file", DescribeCallback(options).c_str());
    if (options.create != CreateRoute::Dll) std::printf("transform: %s\n", host.DllPath().c_str());
    std::fflush(stdout);

    CStreamStats stats;
    if (!options.outDir.empty()) stats.written = options.outDir;
    StreamJob job{ &host, &source, &options, &stats, E_FAIL };
    DWORD workerId = 0;
    HANDLE hThread = CreateThread(nullptr, 0, StreamThread, &job, CREATE_SUSPENDED, &workerId);
    if (!hThread) return ReportFailure(HRESULT_FROM_WIN32(GetLastError()), "cannot start the streaming thread"), 1;
    if (pCallback) pCallback->ExpectThread(bOwner ? GetCurrentThreadId() : workerId);
    ResumeThread(hThread);
    PumpUntilSignalled(hThread);
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);

    if (pCallback)
    {
        host.UnbindCallback();
        PumpPending();
    }
    stats.Print(pCallback ? &pCallback->GetCounts() : nullptr, bOwner ? "owner" : "streaming");
    host.Close();

    if (pCallback && pCallback->RefCount() != 1)
        ReportMessage("warning: the transform still holds " + std::to_string(pCallback->RefCount() - 1)
                      + " references to the callback object after it was removed and released");
    if (FAILED(job.hr)) return 1;
    if (stats.passthroughDiffer)
    {
        ReportMessage("with no callback bound, " + std::to_string(stats.passthroughDiffer)
                      + " output frames differ from their input");
        return 3;
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    CHostOptions options;
    std::string why;
    if (FAILED(options.Parse(args, &why)))
    {
        ReportMessage(why + "; mfhost --help lists the options");
        return 2;
    }
    if (options.bHelp)
    {
        std::fputs(CHostOptions::Usage(), stdout);
        return 0;
    }

    // Multithreaded: the streaming thread uses the transform directly.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) return ReportFailure(hr, "CoInitializeEx failed"), 1;
    if (FAILED(hr = MFStartup(MF_VERSION, MFSTARTUP_LITE)))
    {
        ReportFailure(hr, "MFStartup failed");
        CoUninitialize();
        return 1;
    }
    int result = Run(options);
    MFShutdown();
    CoUninitialize();
    return result;
}
