#pragma once
// What became of each input frame, for the contact sheet: worked out after
// the stream from which inputs came out and what the callback answered.

#include <windows.h>

#include <vector>

enum class FrameFate
{
    Passed,    // came out, no callback bound
    Kept,      // the callback answered keep
    Repeated,  // the callback answered deliver last frame: the last kept frame came out
    Dropped,   // nothing came out (dropped by the callback or skipped by the transform)
};

class CFrameFates
{
public:
    // hasOutput: per input frame. answers: the callback's results in call
    // order, or null with no callback bound. Each output comes from one call
    // that did not answer drop, in order, so the k-th output takes the k-th
    // such answer; outputs beyond the answers count as kept.
    static std::vector<FrameFate> Resolve(const std::vector<bool>& hasOutput, const std::vector<LONG>* pAnswers);
    static const char* Name(FrameFate fate);
};
