// Result codes in the host's messages.
#include "ResultText.h"

#include <gtest/gtest.h>
#include <mferror.h>

#include <cstring>

TEST(ResultText, PutsEveryCodeTheHostMeetsInWords)
{
    // The system's message table has no words for Media Foundation's codes.
    struct Case
    {
        HRESULT hr;
        const char* pszStart;
        // True when a description must follow pszStart; its wording is left open.
        bool bWords;
    } const cases[] = {
        { MF_E_UNEXPECTED, "0xC00D36BB: MF_E_UNEXPECTED, ", true },
        { MF_E_UNSUPPORTED_BYTESTREAM_TYPE, "0xC00D36C4: MF_E_UNSUPPORTED_BYTESTREAM_TYPE, ", true },
        { MF_E_NO_MORE_TYPES, "0xC00D36B9: MF_E_NO_MORE_TYPES, ", true },
        { HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "0x80070002: ", true },
        { static_cast<HRESULT>(0xA0BC0001), "0xA0BC0001", false },
    };
    for (const Case& c : cases)
    {
        const std::string text = DescribeResult(c.hr);
        // Position 0 means the text begins with pszStart, not merely contains it.
        EXPECT_EQ(0u, text.find(c.pszStart)) << text;
        // Words count only from the third character after the prefix. The unknown code's prefix
        // has 10 characters, so its text may have at most 12.
        EXPECT_EQ(c.bWords, text.size() > std::strlen(c.pszStart) + 2) << text;
    }
}
