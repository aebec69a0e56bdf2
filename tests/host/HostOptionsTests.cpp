// The command line and the input file pattern.
#include "FrameSource.h"
#include "HostOptions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Words break at whitespace alone, so no value in these tests can hold a space. An empty line
// gives an empty vector, which is how the first row of CreateRoutes parses no arguments at all.
std::vector<std::string> Split(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// Returns the full path, which the caller uses both as input and to delete the file. CREATE_ALWAYS
// replaces a file left by an earlier run, so its old bytes cannot decide the result.
std::string WriteTempFile(const std::string& name, const std::string& bytes)
{
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA ends the folder with a backslash, so the name is appended as it is.
    const std::string path = std::string(folder) + name;
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD cbWritten = 0;
    if (hFile != INVALID_HANDLE_VALUE)
    {
        WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &cbWritten, nullptr);
        CloseHandle(hFile);
    }
    return path;
}
}

TEST(HostOptions, ParsesWhatTheUsageNames)
{
    CHostOptions options;
    std::string why;
    // Mixes both spellings, --format=rgb555 with an equals sign and --size 640x480 as two words,
    // since Parse must take either.
    ASSERT_EQ(S_OK, options.Parse(Split("--format=rgb555 --size 640x480 --frames 10 --out d --drop 5 "
                                        "--repeat 7 --thread owner --draw --flip --dll x.dll"),
                                  &why))
        << why;
    EXPECT_STREQ("rgb555", options.pFormat->pszName);
    // RGB555 uses 15 bits for colour but stores a pixel in 16.
    EXPECT_EQ(16u, options.pFormat->bitCount);
    EXPECT_EQ(640u, options.width);
    EXPECT_EQ(480u, options.height);
    EXPECT_EQ(10u, options.frames);
    EXPECT_EQ("d", options.outDir);
    EXPECT_EQ(5u, options.dropEvery);
    EXPECT_EQ(7u, options.repeatEvery);
    EXPECT_EQ(CallbackThread::Owner, options.thread);
    EXPECT_TRUE(options.bDraw && options.bFlip && options.BindsCallback());
    EXPECT_EQ("x.dll", options.dllPath);

    // Parses into the same object on purpose: each Parse must start from the defaults. Width has
    // to go from 640 back to 320, frames from 10 to 30 and pFormat to null, or values of the first
    // command line would leak into the second.
    ASSERT_EQ(S_OK, options.Parse(Split("a.bmp --input dir/f%03d.bmp"), &why)) << why;
    EXPECT_EQ((std::vector<std::string>{ "a.bmp", "dir/f%03d.bmp" }), options.inputs);
    EXPECT_EQ(nullptr, options.pFormat);
    EXPECT_FALSE(options.BindsCallback());
    EXPECT_EQ(320u, options.width);
    EXPECT_EQ(30u, options.frames);
}

TEST(HostOptions, ParsesTheSessionAndPictureOptions)
{
    CHostOptions options;
    std::string why;
    ASSERT_EQ(S_OK, options.Parse(Split("--session --provide-samples --image=bmp --sheet 4 --out d"), &why)) << why;
    EXPECT_TRUE(options.bSession);
    EXPECT_TRUE(options.bProvideSamples);
    EXPECT_EQ(ImageFileType::Bmp, options.image);
    EXPECT_EQ(4u, options.sheetEvery);
    EXPECT_FALSE(options.bNoSheet);

    // Reuses the object again, so bSession and bProvideSamples must fall back to false, the sheet
    // interval from 4 to 0 and the image type from Bmp to Png.
    ASSERT_EQ(S_OK, options.Parse(Split("--no-sheet"), &why)) << why;
    EXPECT_FALSE(options.bSession);
    EXPECT_FALSE(options.bProvideSamples);
    EXPECT_EQ(ImageFileType::Png, options.image) << "PNG unless asked otherwise";
    EXPECT_EQ(0u, options.sheetEvery) << "0: the sheet chooses its interval";
    EXPECT_TRUE(options.bNoSheet);
}

TEST(HostOptions, HelpByAnyOfItsNames)
{
    // The last line shows that help is also found after another option. The check for empty inputs
    // matters most for /?, which must not be taken as a file name.
    for (const char* line : { "--help", "-h", "/?", "--draw --help" })
    {
        CHostOptions options;
        std::string why;
        ASSERT_EQ(S_OK, options.Parse(Split(line), &why)) << line << ": " << why;
        EXPECT_TRUE(options.bHelp) << line;
        EXPECT_TRUE(options.inputs.empty()) << line;
    }
}

TEST(HostOptions, UsageNamesTheFolderSortBesideTheBmpInput)
{
    const std::string usage = CHostOptions::Usage();
    const size_t folder = usage.find("(its *.bmp files sorted by name)");
    ASSERT_NE(std::string::npos, folder);
    EXPECT_LT(folder, usage.find("video file")) << "the folder's order belongs to the BMP input, before video files";
}

TEST(HostOptions, CreateRoutes)
{
    struct Case
    {
        const char* line;
        CreateRoute expected;
    } const cases[] = {
        { "", CreateRoute::Dll },
        { "--create dll --dll x.dll", CreateRoute::Dll },
        { "--create cocreate", CreateRoute::CoCreate },
        { "--create=enum", CreateRoute::Enum },
    };
    for (const Case& c : cases)
    {
        CHostOptions options;
        std::string why;
        ASSERT_EQ(S_OK, options.Parse(Split(c.line), &why)) << c.line << ": " << why;
        EXPECT_EQ(c.expected, options.create) << c.line;
        CreateRoute named = CreateRoute::Dll;
        // Round trip: the name given for a route must parse back to that same route, so a route
        // added to one function and not the other fails here.
        EXPECT_TRUE(ParseCreateRoute(CreateRouteName(c.expected), &named));
        EXPECT_EQ(c.expected, named);
    }
}

TEST(HostOptions, RefusesBadValuesWithAReason)
{
    // Each line breaks one rule: an unknown name or value, a missing or empty value, a number that
    // is zero, negative, malformed or too large (99999999999 does not fit in 32 bits), a value
    // given to a plain switch, or options that exclude each other, such as --size with a file
    // input or --dll with the enum route.
    const char* const lines[] = {
        "--format rgb565", "--format", "--size 0x10", "--size 16385x10", "--size 10", "--size 10x-1",
        "--frames 0", "--frames 12a", "--frames 99999999999", "--drop 0", "--repeat -1", "--thread main",
        "--frobnicate", "--draw=1", "--out", "--out=", "a.bmp --size 10x10", "a.bmp --topdown",
        "--image gif", "--image", "--sheet 0", "--sheet x", "--session=1",
        "--create", "--create registry", "--create enum --dll x.dll",
    };
    for (const char* line : lines)
    {
        CHostOptions options;
        std::string why;
        EXPECT_EQ(E_INVALIDARG, options.Parse(Split(line), &why)) << line;
        EXPECT_FALSE(why.empty()) << line;
    }
}

TEST(HostOptions, GivesEveryFileButABmpToTheSourceResolver)
{
    // A file that exists is judged by its bytes, one that does not by its name.
    const std::string webm = WriteTempFile("mfhost-clip.webm", std::string("\x1A\x45\xDF\xA3", 4));
    // Has "ftyp" at offset 4, where an MP4 file carries it after a four-byte size, so the content
    // must identify it without an extension.
    const std::string bare = WriteTempFile("mfhost-clip", "....ftypisom");
    // Name and content disagree here: the leading "BM" of a bitmap must win over .mp4.
    const std::string bmpNamedMp4 = WriteTempFile("mfhost-frame.mp4", "BM......");
    const std::string bmp = WriteTempFile("mfhost-frame.bmp", "BM......");
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    struct Case
    {
        const char* pszName;
        std::string path;
        bool bVideo;
    } const cases[] = {
        { "a .webm file", webm, true },
        { "a file without an extension", bare, true },
        { "a BMP named .mp4", bmpNamedMp4, false },
        { "a BMP", bmp, false },
        { "a missing .mp4", std::string(folder) + "mfhost-missing.mp4", true },
        { "a missing .bmp", std::string(folder) + "mfhost-missing.bmp", false },
        { "a folder", folder, false },
        { "a pattern", std::string(folder) + "mfhost-clip%03d", false },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.bVideo, CHostOptions::IsVideoFile(c.path)) << c.pszName;
        CHostOptions options;
        std::string why;
        // Parsed without --session, so a video file is refused and everything else accepted. The
        // missing .bmp also gives S_OK: Parse does not require an input to exist.
        const HRESULT hr = options.Parse({ c.path }, &why);
        EXPECT_EQ(c.bVideo ? E_INVALIDARG : S_OK, hr) << c.pszName << ": a video file needs --session; " << why;
    }
    // The loop above uses EXPECT, which carries on after a failure, so the files are still
    // deleted. An ASSERT there would return first and leave them behind.
    for (const std::string& path : { webm, bare, bmpNamedMp4, bmp }) DeleteFileA(path.c_str());
}

TEST(FrameSource, FormatsOneNumberOfAPattern)
{
    // The width is a minimum, as in printf: 7 under %03d gives 007 and under %3d two spaces and a
    // 7, while 1234 under %02d keeps all four digits. A doubled percent sign yields one and does
    // not count as the number's place.
    struct Case { const char* pszPattern; UINT32 number; const char* pszExpected; } cases[] = {
        { "f%d.bmp", 7, "f7.bmp" },
        { "f%03d.bmp", 7, "f007.bmp" },
        { "f%3d.bmp", 7, "f  7.bmp" },
        { "100%%_%04d.bmp", 12, "100%_0012.bmp" },
        { "f%02d.bmp", 1234, "f1234.bmp" },
    };
    for (const auto& c : cases)
    {
        std::string name;
        ASSERT_TRUE(CFrameSource::FormatPattern(c.pszPattern, c.number, &name)) << c.pszPattern;
        EXPECT_EQ(c.pszExpected, name);
    }
    // A pattern needs exactly one decimal place for the number: none, two, another conversion, a
    // lone percent sign or a width of 999 is refused.
    for (const char* bad : { "f.bmp", "f%s.bmp", "f%d%d.bmp", "f%", "f%999d.bmp", "f%x.bmp" })
    {
        std::string name;
        EXPECT_FALSE(CFrameSource::FormatPattern(bad, 1, &name)) << bad;
    }
}
