/*
 * Matches the frames that came out with the callback's answers by walking both lists forward once.
 * Only an input with output uses up an answer, and drop answers are skipped on the way to it. With
 * answers drop, keep, deliver-last and outputs for the second and third inputs only, the result is
 * Dropped, Kept, Repeated.
 */
#include "FrameFates.h"

#include "QxFVCallback.h"

std::vector<FrameFate> CFrameFates::Resolve(const std::vector<bool>& hasOutput, const std::vector<LONG>* pAnswers)
{
    std::vector<FrameFate> fates(hasOutput.size(), FrameFate::Dropped);
    size_t nextAnswer = 0;
    for (size_t i = 0; i < hasOutput.size(); ++i)
    {
        if (!hasOutput[i]) continue;
        if (!pAnswers)
        {
            fates[i] = FrameFate::Passed;
            continue;
        }
        while (nextAnswer < pAnswers->size() && (*pAnswers)[nextAnswer] == VDCALBK_ERR_DROP) ++nextAnswer;
        const bool bRepeated = nextAnswer < pAnswers->size() && (*pAnswers)[nextAnswer] == VDCALBK_ERR_DELIVERLASTFRAME;
        // Each answer serves one output; once they run out the index stays at the end and
        // bRepeated stays false.
        if (nextAnswer < pAnswers->size()) ++nextAnswer;
        fates[i] = bRepeated ? FrameFate::Repeated : FrameFate::Kept;
    }
    return fates;
}

const char* CFrameFates::Name(FrameFate fate)
{
    switch (fate)
    {
    case FrameFate::Passed: return "passed";
    case FrameFate::Kept: return "kept";
    case FrameFate::Repeated: return "repeated";
    default: return "dropped";
    }
}
