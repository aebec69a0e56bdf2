/*
 * Prints the summary of a run to stdout from counters that the streaming code fills in. Print goes
 * from the frame counts to discontinuities, timing and the passthrough check, and ends with the
 * callback's own counts when one was bound. Several lines appear only when they have something to
 * report. Nothing here changes the counters, so printing twice gives the same text.
 */
#include "StreamStats.h"

#include <algorithm>
#include <cstdio>

std::string CStreamStats::DescribeWritten() const
{
    if (written.empty()) return "";
    // The order of the tests matters: without failures only the folder is named, and after that a
    // zero filesWritten means that every write failed. 10 written and 2 failed gives " (10 written
    // to out, 2 failed)".
    if (!writeFailures) return " (written to " + written + ")";
    if (!filesWritten) return " (none written: writing to " + written + " failed)";
    return " (" + std::to_string(filesWritten) + " written to " + written + ", " + std::to_string(writeFailures)
           + " failed)";
}

void CStreamStats::Print(const CHostCallback::Counts* pCallback, const std::string& callbackThread) const
{
    std::printf("frames in:        %u\n", framesIn);
    std::printf("frames out:       %u%s\n", framesOut, DescribeWritten().c_str());
    if (pCallback)
        std::printf("dropped:          %u (callback dropped %ld, skipped by the transform %ld)\n", withheld,
                    pCallback->dropped, static_cast<long>(withheld) - pCallback->dropped);
    else
        std::printf("dropped:          %u\n", withheld);
    std::printf("repeated:         %ld\n", pCallback ? pCallback->repeated : 0L);
    std::printf("discontinuities:  %u", discontinuities);
    // Up to 16 frame numbers are listed; a 17th turns the closing bracket into ", ...)". The
    // opening text comes with the first number, so an empty list prints neither bracket.
    const size_t kListed = 16;
    for (size_t i = 0; i < discontinuityFrames.size() && i < kListed; ++i)
        std::printf("%s%u", i ? ", " : " (on input frames ", discontinuityFrames[i]);
    std::printf("%s\n", discontinuityFrames.empty() ? "" : discontinuityFrames.size() > kListed ? ", ...)" : ")");
    if (timeMismatches) std::printf("time stamps:      %u outputs without their input's time and duration\n", timeMismatches);
    if (streamChanges) std::printf("stream changes:   %u\n", streamChanges);

    if (!m_frameMs.empty())
    {
        // Print is const and m_frameMs keeps its arrival order, so a copy is sorted.
        std::vector<double> sorted(m_frameMs);
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double ms : sorted) sum += ms;
        size_t mid = sorted.size() / 2;
        // With an even count the median is the mean of the middle two: for 1, 2, 4 and 9 ms, mid
        // is 2 and the result is 3 ms.
        double median = sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
        std::printf("ms per frame:     %.3f median, %.3f mean, %.3f max (ProcessInput + ProcessOutput)\n", median,
                    sum / static_cast<double>(sorted.size()), sorted.back());
    }
    if (passthroughChecked)
        std::printf("passthrough:      %u of %u frames identical to their input%s\n",
                    passthroughChecked - passthroughDiffer, passthroughChecked,
                    passthroughUnflipped ? " (the others not flipped to the output's row order)" : "");
    if (!pCallback) return;
    std::printf("callback:         %ld call%s on the %s thread%s; kept %ld, dropped %ld, repeated %ld\n",
                pCallback->calls, pCallback->calls == 1 ? "" : "s", callbackThread.c_str(),
                pCallback->otherThread ? " (some on another thread!)" : "", pCallback->kept, pCallback->dropped,
                pCallback->repeated);
    if (pCallback->calls)
        std::printf("callback frame:   %ldx%ld, %ld bits, %ld bytes, %s\n", pCallback->width, pCallback->height,
                    pCallback->bitCount, pCallback->size, pCallback->topDown ? "top-down" : "bottom-up");
    if (pCallback->badFrames) std::printf("callback refused: %ld frame descriptions\n", pCallback->badFrames);
}
