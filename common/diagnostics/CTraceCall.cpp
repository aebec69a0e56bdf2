/*
 * Writes the result half of a traced call, the status as eight hex digits.
 */
#include "diagnostics/CTraceCall.h"

void CTraceCall::TraceResult(HRESULT hr) const
{
    Trace("\n%s -> 0x%08lX\n", m_pszName, static_cast<unsigned long>(hr));
}
