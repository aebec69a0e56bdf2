// The cost of a trace call: with the initial flag word (one bit test, nothing
// formatted) and with tracing to the file switched on (formatting plus an
// append to the logger's memory; the file is written by the timer's thread).
// Also what the entry points' own tracing costs a host: two IMFTransform
// calls with tracing off, and with verbose lines going to the file.
#include "Benchmark.h"
#include "diagnostics/CTraceLog.h"
#include "diagnostics/CTraceLogLink.h"
#include "diagnostics/Trace.h"
#include "diagnostics/TraceFile.h"
#include "transform/CMFTCallback.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace
{
const char* const TRACE_FORMAT = "GetInputAvailableType (stream = %d, type index = %d)\n";

// Nanoseconds per call over rounds of calls; the median and the worst round.
void TimeRounds(const char* pszLabel, int cRounds, int cCallsPerRound, void (*pfnCall)(int))
{
    std::vector<double> perCall;
    for (int round = 0; round < cRounds; ++round)
    {
        double dStart = NowMicroseconds();
        for (int i = 0; i < cCallsPerRound; ++i) pfnCall(i);
        perCall.push_back((NowMicroseconds() - dStart) * 1000.0 / cCallsPerRound);
    }
    double dMedian = Median(perCall);
    std::printf("%-52s %10.1f ns/call median, %10.1f ns/call worst round\n", pszLabel, dMedian,
                Percentile(perCall, 1.0));
}

void TraceCall(int i)
{
    Trace(TRACE_FORMAT, 0, i);
}

IMFTransform* g_pTransform = nullptr;

void StreamCountCall(int)
{
    DWORD cInputs = 0, cOutputs = 0;
    g_pTransform->GetStreamCount(&cInputs, &cOutputs);
}

void InputStatusCall(int)
{
    DWORD dwFlags = 0;
    g_pTransform->GetInputStatus(0, &dwFlags);
}

void TimeEntryPoints(const char* pszWhen, int cRounds, int cCallsPerRound)
{
    char szLabel[80];
    std::snprintf(szLabel, sizeof(szLabel), "IMFTransform::GetStreamCount, %s", pszWhen);
    TimeRounds(szLabel, cRounds, cCallsPerRound, &StreamCountCall);
    std::snprintf(szLabel, sizeof(szLabel), "IMFTransform::GetInputStatus, %s", pszWhen);
    TimeRounds(szLabel, cRounds, cCallsPerRound, &InputStatusCall);
}

// Single calls timed one by one: the slowest shows whether any call waited
// for the disk.
void TimeSingleCalls(const char* pszLabel, int cCalls)
{
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(cCalls));
    for (int i = 0; i < cCalls; ++i)
    {
        double dStart = NowMicroseconds();
        Trace(TRACE_FORMAT, 0, i);
        samples.push_back((NowMicroseconds() - dStart) * 1000.0);
    }
    double dMedian = Median(samples);
    double dP99 = Percentile(samples, 0.99);
    std::printf("%-52s %10.1f ns median, %10.1f ns p99, %10.1f us max\n", pszLabel, dMedian, dP99,
                Percentile(samples, 1.0) / 1000.0);
}

LONGLONG FileSize(const WCHAR* pwszFile)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(pwszFile, GetFileExInfoStandard, &data)) return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void Run()
{
    DWORD dwSavedFlags = g_dwTraceFlags;
    g_dwTraceFlags = 0x10;
    TimeRounds("Trace, initial flag word 0x10", 15, 2000000, &TraceCall);
    CMFTCallback::CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(&g_pTransform));
    if (g_pTransform) TimeEntryPoints("tracing off", 15, 1000000);

    WCHAR wszTemp[MAX_PATH];
    WCHAR wszFile[MAX_PATH];
    GetTempPathW(MAX_PATH, wszTemp);
    if (!GetTempFileNameW(wszTemp, L"qxt", 0, wszFile) || FAILED(SetTraceFileForTesting(wszFile)))
    {
        std::printf("no temporary trace file\n");
        return;
    }
    g_dwTraceFlags = TRACE_ENABLE | TRACE_FILE;
    Trace("\nwarm-up");  // attaches the logger and starts its timer
    TimeRounds("Trace to file logger (ENABLE|FILE), 1000-call rounds", 50, 1000, &TraceCall);
    TimeSingleCalls("Trace to file logger, single calls", 20000);
    g_dwTraceFlags = TRACE_ENABLE | TRACE_FILE | TRACE_VERBOSE;
    if (g_pTransform) TimeEntryPoints("verbose to file", 20, 1000);
    g_dwTraceFlags = TRACE_ENABLE | TRACE_FILE;

    // Another handle keeps the file open without sharing, so every write of
    // the timer fails after its one-second retry: calls on this thread are
    // not slowed, because they never open the file.
    CTraceLog* pLog = TheTraceLogLink().Logger();
    if (pLog) pLog->Flush(false);
    LONGLONG llBefore = FileSize(wszFile);
    HANDLE hHolder = CreateFileW(wszFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    TimeSingleCalls("Trace to file logger, file held open elsewhere", 20000);
    LONG cbPending = pLog ? pLog->PendingSize() : 0;
    if (hHolder != INVALID_HANDLE_VALUE) CloseHandle(hHolder);
    std::printf("file size during that run: %lld -> %lld bytes; %ld bytes waiting in memory\n", llBefore,
                FileSize(wszFile), static_cast<long>(cbPending));

    g_dwTraceFlags = 0x10;
    if (pLog) pLog->Flush(false);
    std::printf("after the flush: %lld bytes in the file\n", FileSize(wszFile));
    DeleteFileW(wszFile);
    g_dwTraceFlags = dwSavedFlags;
    if (g_pTransform) g_pTransform->Release();
    g_pTransform = nullptr;
}

BenchmarkRegistrar r("trace", &Run);
}
