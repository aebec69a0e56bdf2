#pragma once
// What the callbacks answered for each frame number, and the rule they
// answer by: the checker on the streaming side reads it to tell a drop from
// a skip and a repeated frame from a corrupted one.

#include <windows.h>

#include <atomic>
#include <memory>

class FrameLedger
{
public:
    enum Answer : BYTE { None = 0, Kept, Dropped, Repeated };

    explicit FrameLedger(UINT32 cFrames);

    // The answer a callback gives frame n: keep most, drop every 13th,
    // repeat the last kept frame on every 17th.
    static HRESULT AnswerFor(UINT32 number);

    void Record(UINT32 number, HRESULT hr);
    Answer Recorded(UINT32 number) const;

private:
    UINT32 m_cFrames;
    std::unique_ptr<std::atomic<BYTE>[]> m_answers;
};
