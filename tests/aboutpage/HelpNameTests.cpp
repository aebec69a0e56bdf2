// The link address, help file, online help address and local help topic made
// from a component's name.
#include "ui/HelpNames.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace
{
// These strings and NO_FIT must stay above kNameCases: the table is built from them at start-up,
// and such objects in one file are initialised in the order they are defined.
const std::string SITE = "https://www.morvane.example/";
const std::string TRANSFORM_HELP = SITE + "help/sdk/v22/multimedia/transforms/";
const std::string FILTER_HELP = SITE + "help/sdk/v22/multimedia/filters/";

// The address without its campaign is 101 characters long, and the campaign goes in twice.
std::string Link(const std::string& campaign)
{
    return SITE + "?utm_source=qx_component&utm_medium=about_dialog&utm_campaign=" + campaign + "&SrcOrigin=" + campaign;
}

// What a builder gives for a result that does not fit its buffer.
const std::string NO_FIT = "<does not fit>";

// One name and what the four builders make of it, with NO_FIT where the result is too long.
struct NameCase
{
    const char* label;
    std::string name;
    std::string link;
    std::string helpFile;
    std::string online;      // transform help
    std::string localTopic;  // transform help
};

class HelpNameTest : public testing::TestWithParam<NameCase> {};

// Runs a builder on a MAX_PATH buffer and turns its answer into one string to compare: the text
// made, or NO_FIT when the builder returns false.
template <class Fn>
std::string Made(Fn make)
{
    char sz[MAX_PATH];
    // Without this fill, a builder that wrote no terminator might pass because of a stray zero.
    memset(sz, 'x', sizeof(sz));
    bool fits = make(sz, sizeof(sz));
    // strnlen gives the full buffer size when it finds no null.
    EXPECT_LT(strnlen(sz, sizeof(sz)), sizeof(sz)) << "not terminated inside the buffer";
    if (fits) return sz;
    // Nothing half-made is left for a caller to open.
    EXPECT_STREQ("", sz);
    return NO_FIT;
}

TEST_P(HelpNameTest, NamesMadeFromTheProductName)
{
    const NameCase& c = GetParam();
    const char* pszName = c.name.c_str();
    EXPECT_EQ(c.link, Made([&](char* p, size_t cb) { return BuildProductLink(pszName, p, cb); }));
    EXPECT_EQ(c.helpFile, Made([&](char* p, size_t cb) { return MakePageHelpFileName(pszName, p, cb); }));
    EXPECT_EQ(c.online, Made([&](char* p, size_t cb) {
        return MakeOnlineHelpAddress(pszName, COMPONENT_HELP_TRANSFORM, p, cb); }));
    EXPECT_EQ(c.localTopic, Made([&](char* p, size_t cb) {
        return MakeLocalHelpTopic(pszName, COMPONENT_HELP_TRANSFORM, p, cb); }));
}

// The address holds the campaign twice: 79 characters of name still fit.
const std::string kLongestLinkedName(79, 'a');
// 255 characters, 4 for .htm and the null make 260, exactly MAX_PATH, so 256 is the first length
// whose file name fails. The link's limit works the same way: 101 + 2 * 79 + 1 = 260.
const std::string kLongestFileName(255, 'b');

// The link ends at the first opening parenthesis, turns spaces, dots and slashes into hyphens and
// square brackets into round ones. The help file name drops spaces, hyphens, slashes and
// parentheses but keeps dots and brackets. Transform help also drops an MF that stands between
// spaces: "MF Video MF Sink-2" becomes "MF-Video-Sink2.html". In CutShortByParenthesis the link
// fits because just "Morvane" goes into it, while the online address would need 63 + 8 + 200 + 5 =
// 276 characters.
const NameCase kNameCases[] = {
    { "ThisPage", "Morvane MF Video Callback Transform", Link("Morvane-MF-Video-Callback-Transform"),
      "MorvaneMFVideoCallbackTransform.htm", TRANSFORM_HELP + "Morvane-Video-Callback-Transform.html",
      "MorvaneVideoCallbackTransform" },
    { "Parentheses", "Morvane Frame Grabber (Legacy)", Link("Morvane-Frame-Grabber"), "MorvaneFrameGrabberLegacy.htm",
      TRANSFORM_HELP + "Morvane-Frame-Grabber-Legacy.html", "MorvaneFrameGrabberLegacy" },
    { "BracketsAndDots", "Morvane MF Scaler [HD] v2.1", Link("Morvane-MF-Scaler-(HD)-v2-1"), "MorvaneMFScaler[HD]v2.1.htm",
      TRANSFORM_HELP + "Morvane-Scaler-(HD)-v2-1.html", "MorvaneScaler[HD]v2.1" },
    { "SlashesAndSpecials", "Morvane A/V Mixer: Pro*", Link("Morvane-A-V-Mixer:-Pro*"), "MorvaneAVMixerPro.htm",
      TRANSFORM_HELP + "Morvane-AV-Mixer-Pro.html", "MorvaneAVMixerPro" },
    { "MFOnlyBetweenSpaces", "MF Video MF Sink-2", Link("MF-Video-MF-Sink-2"), "MFVideoMFSink2.htm",
      TRANSFORM_HELP + "MF-Video-Sink2.html", "MFVideoSink2" },
    { "LongestLinkedName", kLongestLinkedName, Link(kLongestLinkedName), kLongestLinkedName + ".htm",
      TRANSFORM_HELP + kLongestLinkedName + ".html", kLongestLinkedName },
    { "LinkTooLong", std::string(80, 'a'), NO_FIT, std::string(80, 'a') + ".htm",
      TRANSFORM_HELP + std::string(80, 'a') + ".html", std::string(80, 'a') },
    // Only the first 99 characters go into the campaign; here they hold no
    // parenthesis, so the address does not fit.
    { "LongNameWithLateParenthesis", std::string(120, 'c') + " (x)", NO_FIT, std::string(120, 'c') + "x.htm",
      TRANSFORM_HELP + std::string(120, 'c') + "-x.html",
      std::string(120, 'c') + "x" },
    { "CutShortByParenthesis", "Morvane (" + std::string(200, 'd') + ")", Link("Morvane"),
      "Morvane" + std::string(200, 'd') + ".htm", NO_FIT, "Morvane" + std::string(200, 'd') },
    { "LongestFileName", kLongestFileName, NO_FIT, kLongestFileName + ".htm", NO_FIT, kLongestFileName },
    { "FileNameTooLong", std::string(256, 'b'), NO_FIT, NO_FIT, NO_FIT, std::string(256, 'b') },
    { "NameTooLong", std::string(300, 'e'), NO_FIT, NO_FIT, NO_FIT, NO_FIT },
    { "Empty", "", Link(""), ".htm", TRANSFORM_HELP + ".html", "" },
};

INSTANTIATE_TEST_SUITE_P(Names, HelpNameTest, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.label; });

// Uses the same name as the ThisPage case, where transform help drops the MF.
TEST(HelpNames, FilterHelpKeepsTheMFAndUsesTheFilterSection)
{
    char sz[MAX_PATH];
    ASSERT_TRUE(MakeOnlineHelpAddress("Morvane MF Video Callback Transform", COMPONENT_HELP_FILTER, sz, sizeof(sz)));
    EXPECT_EQ(FILTER_HELP + "Morvane-MF-Video-Callback-Transform.html", sz);
    ASSERT_TRUE(MakeLocalHelpTopic("Morvane MF Video Callback Transform", COMPONENT_HELP_FILTER, sz, sizeof(sz)));
    EXPECT_STREQ("MorvaneMFVideoCallbackTransform", sz);
}
}

#include "ui/ComponentHelp.h"

namespace
{
struct TooLongCase
{
    const char* label;
    size_t cchName;
};

class ComponentHelpTooLongTest : public testing::TestWithParam<TooLongCase> {};

// Names whose help paths cannot be built give -2 before the shell or the
// registry is asked anything.
TEST_P(ComponentHelpTooLongTest, GivesMinusTwo)
{
    EXPECT_EQ(-2, ShowComponentHelp(std::string(GetParam().cchName, 'n').c_str(), COMPONENT_HELP_TRANSFORM));
}

// With the MAX_PATH buffers used above, a name of 300 characters fits none of the four builders.
// One of 255 still fits the .htm name and the local topic, but not the online address: 63 + 255 +
// 5 = 323.
const TooLongCase kTooLongCases[] = {
    { "LongerThanAnyPath", 300 },
    { "PageFileDoesNotFit", 255 },
};

INSTANTIATE_TEST_SUITE_P(Help, ComponentHelpTooLongTest, testing::ValuesIn(kTooLongCases),
                         [](const testing::TestParamInfo<TooLongCase>& info) { return info.param.label; });
}
