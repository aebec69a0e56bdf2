/*
 * Holds one atomic answer per frame number, so a callback can record on one thread while the
 * checker reads on another.
 */
#include "FrameLedger.h"

#include "QxFVCallback.h"

FrameLedger::FrameLedger(UINT32 cFrames) : m_cFrames(cFrames), m_answers(new std::atomic<BYTE>[cFrames + 1])
{
    for (UINT32 i = 0; i <= cFrames; ++i) m_answers[i] = None;
}

HRESULT FrameLedger::AnswerFor(UINT32 number)
{
    // 13 is tested first, so 221 (13 * 17) is a drop, not a repeat.
    if (number % 13 == 0) return VDCALBK_ERR_DROP;
    if (number % 17 == 0) return VDCALBK_ERR_DELIVERLASTFRAME;
    return VDCALBK_ERR_OK;
}

void FrameLedger::Record(UINT32 number, HRESULT hr)
{
    // Slot 0 stays None, as frames count from 1.
    if (number == 0 || number > m_cFrames) return;
    const Answer answer = hr == VDCALBK_ERR_OK ? Kept : hr == VDCALBK_ERR_DROP ? Dropped : Repeated;
    m_answers[number] = answer;
}

FrameLedger::Answer FrameLedger::Recorded(UINT32 number) const
{
    if (number == 0 || number > m_cFrames) return None;
    return static_cast<Answer>(m_answers[number].load());
}
