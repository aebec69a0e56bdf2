/*
 * Starts a thread for each job, holds them at a gate until the last one arrives, then opens it and
 * times the run to the latest finish. The threads use state owned by RunTogether, so it waits for
 * them before returning.
 */
#include "RunTogether.h"

#include "Benchmark.h"
#include "util/Handle.h"

#include <algorithm>
#include <vector>
#include <windows.h>

namespace
{
struct Start
{
    const std::function<void(int)>* pJob;
    HANDLE hGo;           // manual-reset: every thread goes at once
    HANDLE hAllReady;     // set by the last thread up
    volatile LONG cWaiting;
};

struct Seat
{
    Start* pStart;
    int k;
    double tEnd;
};

DWORD WINAPI JobThread(void* pContext)
{
    Seat* pSeat = static_cast<Seat*>(pContext);
    Start* pStart = pSeat->pStart;
    // The decrement is atomic, so one thread alone sees zero: with 4 jobs the results are 3, 2, 1,
    // 0.
    if (InterlockedDecrement(&pStart->cWaiting) == 0) SetEvent(pStart->hAllReady);
    WaitForSingleObject(pStart->hGo, INFINITE);
    (*pStart->pJob)(pSeat->k);
    pSeat->tEnd = NowMicroseconds();
    return 0;
}
}

double RunTogether(int cJobs, const std::function<void(int)>& job)
{
    CHandle hGo(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    CHandle hAllReady(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!hGo || !hAllReady) return -1.0;
    Start start = { &job, hGo.Get(), hAllReady.Get(), cJobs };
    // Sized up front because threads keep pointers to their seats, which growth would move.
    std::vector<Seat> seats(static_cast<size_t>(cJobs));
    std::vector<HANDLE> threads;
    for (int k = 0; k < cJobs; ++k)
    {
        seats[k] = { &start, k, 0.0 };
        const HANDLE hThread = CreateThread(nullptr, 0, &JobThread, &seats[k], 0, nullptr);
        if (!hThread) break;
        threads.push_back(hThread);
    }
    const bool bAllMade = threads.size() == seats.size();
    // Threads that were made still run their job once the others are given up on.
    if (bAllMade) WaitForSingleObject(hAllReady.Get(), INFINITE);
    // Read before the gate opens, so no job can begin ahead of it.
    const double tStart = NowMicroseconds();
    SetEvent(hGo.Get());
    WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE hThread : threads) CloseHandle(hThread);
    if (!bAllMade) return -1.0;
    double tEnd = tStart;
    // A start of 1000 with ends of 1500 and 1800 gives 800.
    for (const Seat& seat : seats) tEnd = std::max(tEnd, seat.tEnd);
    return tEnd - tStart;
}
