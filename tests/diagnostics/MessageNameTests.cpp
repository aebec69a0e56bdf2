// Window-message names: table rows, numbers without a row, registered messages.
#include "diagnostics/MessageNames.h"
#include "diagnostics/Trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(MessageNameTest, NamesRowsAndWritesOtherNumbersInHex)
{
    struct Case
    {
        UINT message;
        const char* pszName;
    };
    // Numbers without a row are expected as eight padded hex digits: 2024 is 7 * 256 + 14 * 16 +
    // 8, so 0x000007E8.
    const Case cases[] = {
        { 0x0000, "WM_NULL" },            // first row
        { 0x0312, "WM_HOTKEY" },          // last row
        { 0x0010, "WM_CLOSE" },
        { 0x0013, "WM_QUERYOPEN" },
        { 0x0100, "WM_KEYFIRST" },        // numbers with two names give the first
        { 0x010F, "WM_IME_COMPOSITION" },
        { 0x0200, "WM_MOUSEFIRST" },
        { 0x01E1, "MN_GETHMENU" },
        { 0x02C0, "WM_TABLET_FIRST" },
        { 2024, "0x000007E8" },           // the dispatcher's own message
        { 0x0313, "0x00000313" },         // just above the last row
        { 0x0401, "0x00000401" },
        { 0xFFFFFFFF, "0xFFFFFFFF" },
    };
    for (const Case& c : cases) EXPECT_STREQ(c.pszName, GetMessageName(c.message)) << std::hex << c.message;
}

TEST(MessageNameTest, TableIsOrderedAndEveryRowIsFound)
{
    // A wrong count stops the test before the last row, index 206, is read.
    ASSERT_EQ(207u, g_cMessageNames);
    EXPECT_EQ(0u, g_MessageNames[0].message);
    EXPECT_EQ(0x312u, g_MessageNames[g_cMessageNames - 1].message);
    int cSharedNumbers = 0;
    for (size_t i = 0; i < g_cMessageNames; ++i)
    {
        // Rows with the same number must be neighbours, and a lookup gives the earlier name.
        // Looking one row back is enough for pairs; a third row with the same number would be
        // compared with the second name instead of the first.
        bool bSecondName = i > 0 && g_MessageNames[i - 1].message == g_MessageNames[i].message;
        if (i > 0) { ASSERT_LE(g_MessageNames[i - 1].message, g_MessageNames[i].message) << i; }
        if (bSecondName)
        {
            ++cSharedNumbers;
            EXPECT_STREQ(g_MessageNames[i - 1].pszName, GetMessageName(g_MessageNames[i].message));
            continue;
        }
        EXPECT_STREQ(g_MessageNames[i].pszName, GetMessageName(g_MessageNames[i].message)) << i;
    }
    // With 207 rows and three repeats, the table covers 204 different numbers.
    EXPECT_EQ(3, cSharedNumbers);
}

TEST(MessageNameTest, RegisteredMessageShowsItsName)
{
    // The system picks the number at run time, so the expected text is built from it. Registration
    // returns 0 on failure and otherwise 0xC000 to 0xFFFF, so one comparison covers both.
    UINT message = RegisterWindowMessageA("QxTraceTestMessage");
    ASSERT_GE(message, 0xC000u);
    char szExpected[64];
    std::snprintf(szExpected, sizeof(szExpected), "Reg(0x%08X)=QxTraceTestMessage", message);
    EXPECT_STREQ(szExpected, GetMessageName(message));
    // The next number without a row overwrites the buffer.
    const char* pszName = GetMessageName(2024);
    EXPECT_STREQ("0x000007E8", pszName);
}
