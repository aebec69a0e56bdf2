/*
 * Turns the command line into the fields of CHostOptions. Parse looks up each argument that starts
 * with '-' in kOptions, whose rows carry the function that checks and stores the value; other
 * arguments become inputs. CheckCombination runs after the last argument, so the order of options
 * does not matter to it. BuildUsage prints the same table, so a new row is parsed and shown
 * without further code.
 */
#include "HostOptions.h"

#include "picture/DibImage.h"
#include "util/Handle.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace
{
// Also the upper limit of the intervals for --sheet, --drop and --repeat. The help and the error
// text of --frames spell the number out, so change them together.
const UINT32 kMaxFrames = 1000000;

// Digits only, no sign, no overflow.
bool ParseNumber(const std::string& text, UINT32 minimum, UINT32 maximum, UINT32* pValue)
{
    // Nine digits reach 999999999 at most, which fits a UINT32, so the loop below cannot overflow.
    // Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9) return false;
    UINT32 value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<UINT32>(c - '0');
    }
    // The target is written only after this check, so a refused number leaves the field as it was.
    if (value < minimum || value > maximum) return false;
    *pValue = value;
    return true;
}

bool ParseSize(const std::string& text, UINT32* pWidth, UINT32* pHeight)
{
    // Splits at the first x: "320x240" gives 320 and 240, while "1x2x3" fails because "2x3" is not
    // all digits. A missing side is an empty text, which ParseNumber refuses.
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return ParseNumber(text.substr(0, x), 1, CDibImage::kMaxDimension, pWidth)
           && ParseNumber(text.substr(x + 1), 1, CDibImage::kMaxDimension, pHeight);
}

// Parse and CheckCombination refuse through here, so a bad command line ends as E_INVALIDARG. A
// null pError only loses the text.
HRESULT Fail(std::string* pError, const std::string& why)
{
    if (pError) *pError = why;
    return E_INVALIDARG;
}

bool HasVideoExtension(const std::string& path)
{
    static const char* const kExtensions[] = { ".mp4", ".m4v", ".mov", ".avi", ".wmv", ".asf", ".mkv", ".mpg", ".webm" };
    // The last dot of the whole path counts, so "a.b/clip" yields ".b/clip", which matches no
    // entry in the list.
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string extension = path.substr(dot);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* p) { return extension == p; });
}

// By the signature of the file's first two bytes, whatever its name.
bool StartsAsBmp(const std::string& path)
{
    CHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    char signature[2] = {};
    DWORD cbRead = 0;
    // A file shorter than two bytes fails the length test and so does not count as a BMP.
    return file && ReadFile(file.Get(), signature, sizeof(signature), &cbRead, nullptr) && cbRead == sizeof(signature)
           && signature[0] == 'B' && signature[1] == 'M';
}

// Returns false so that a row can write "check || Refuse(...)"; the message is then built only
// when the check failed.
bool Refuse(std::string* pWhy, const std::string& why)
{
    *pWhy = why;
    return false;
}

// Zero is refused because the interval fields use 0 for an option that was not given.
bool StoreFrameInterval(const char* pszName, const std::string& value, UINT32* pEvery, std::string* pWhy)
{
    return ParseNumber(value, 1, kMaxFrames, pEvery)
           || Refuse(pWhy, "bad value '" + value + "' for " + pszName + " (a frame interval of 1 or more)");
}

// The member is a template argument, so each instance is a plain function that fits
// OptionRow::apply. The lambdas in the table capture nothing for the same reason.
template <bool CHostOptions::*Flag>
bool SetFlag(CHostOptions& options, const std::string&, std::string*)
{
    options.*Flag = true;
    return true;
}

// Takes the text unchecked; Parse has already refused an empty value.
template <std::string CHostOptions::*Text>
bool StoreText(CHostOptions& options, const std::string& value, std::string*)
{
    options.*Text = value;
    return true;
}

// One option of the command line: how the usage shows it and what it stores.
struct OptionRow
{
    // The values index kGroupHeadings, so a new group needs its heading at the same position
    // there.
    enum class Group
    {
        Run,       // the frames, the transform and the files written
        Callback,  // binds a callback object to the transform
    };
    const char* pszName;
    // Null also tells Parse to refuse a value after '=' and to leave the next argument alone.
    const char* pszValue;  // the value as the usage shows it; null: a flag
    Group group;
    const char* pszHelp;   // each '\n' continues the text on the next line
    // Stores the value (empty for a flag); false with a reason when it is bad.
    bool (*apply)(CHostOptions& options, const std::string& value, std::string* pWhy);
};

using Group = OptionRow::Group;

const OptionRow kOptions[] = {
    { "--format", "rgb32|rgb24|rgb8|rgb555", Group::Run, "format of the generated frames (default rgb32)",
      [](CHostOptions& o, const std::string& v, std::string* pWhy) {
          // A failed lookup leaves the field null, and that null is what triggers the refusal.
          o.pFormat = FindPixelFormatByName(v.c_str());
          return o.pFormat || Refuse(pWhy, "unknown format '" + v + "' (rgb32, rgb24, rgb8 or rgb555)");
      } },
    { "--size", "WxH", Group::Run, "size of the generated frames, 1 to 16384 each (default 320x240)",
      [](CHostOptions& o, const std::string& v, std::string* pWhy) {
          // Recorded apart from the numbers so that CheckCombination can tell a given 320x240 from
          // the default.
          o.bSizeGiven = true;
          return ParseSize(v, &o.width, &o.height) || Refuse(pWhy, "bad size '" + v + "' (WxH, each 1 to 16384)");
      } },
    { "--frames", "N", Group::Run, "number of frames, 1 to 1000000 (default 30; with input files at most N)",
      [](CHostOptions& o, const std::string& v, std::string* pWhy) {
          o.bFramesGiven = true;
          return ParseNumber(v, 1, kMaxFrames, &o.frames)
                 || Refuse(pWhy, "bad frame count '" + v + "' (1 to 1000000)");
      } },
    { "--topdown", nullptr, Group::Run, "generated frames store the top row first (default bottom-up)",
      SetFlag<&CHostOptions::bTopDown> },
    { "--flip", nullptr, Group::Run, "ask for output rows in the opposite order to the input",
      SetFlag<&CHostOptions::bFlip> },
    { "--input", "PATH", Group::Run,
      "BMP input: a pattern such as dir/frame%03d.bmp, a file, or a directory\n"
      "(its *.bmp files sorted by name); may be repeated. The first file\n"
      "sets format and size; all must match it. With --session also a\n"
      "video file (any file that is not a BMP: .mp4, .webm, ...), opened by\n"
      "the platform's source resolver",
      [](CHostOptions& o, const std::string& v, std::string*) {
          // Shares the list with bare arguments, so the inputs keep their command line order
          // whichever way they are given.
          o.inputs.push_back(v);
          return true;
      } },
    { "--out", "DIR", Group::Run,
      "write the output frames as DIR/frame0001.png ... (created if missing)\n"
      "and a contact sheet, DIR/contact-sheet.png",
      StoreText<&CHostOptions::outDir> },
    { "--image", "png|bmp", Group::Run, "file type of the output frames (default png)",
      [](CHostOptions& o, const std::string& v, std::string* pWhy) {
          if (v == "png") o.image = ImageFileType::Png;
          else if (v == "bmp") o.image = ImageFileType::Bmp;
          else return Refuse(pWhy, "bad image type '" + v + "' (png or bmp)");
          return true;
      } },
    { "--sheet", "N", Group::Run, "every N-th frame on the contact sheet (default: at most 60 tiles)",
      [](CHostOptions& o, const std::string& v, std::string* pWhy) {
          return StoreFrameInterval("--sheet", v, &o.sheetEvery, pWhy);
      } },
    { "--no-sheet", nullptr, Group::Run, "no contact sheet",
      SetFlag<&CHostOptions::bNoSheet> },
    { "--session", nullptr, Group::Run,
      "run the frames through the platform's Media Session: a media source of\n"
      "the tool's own, the transform as a topology node, the sample grabber\n"
      "sink",
      SetFlag<&CHostOptions::bSession> },
    { "--provide-samples", nullptr, Group::Run,
      "let the transform provide the output samples (VDCALBK_ATTR_PROVIDESAMPLES):\n"
      "the direct mode then passes none; in session mode the session chooses",
      SetFlag<&CHostOptions::bProvideSamples> },
    { "--dll", "PATH", Group::Run, "the transform DLL (default QxFVCallback.dll next to mfhost.exe)",
      StoreText<&CHostOptions::dllPath> },
    { "--create", "dll|cocreate|enum", Group::Run,
      "dll: from the DLL's class factory (the direct mode's default); cocreate:\n"
      "CoCreateInstance; enum: MFTEnumEx among the video effects for the format\n"
      "(the session mode's default unless --dll is given; both need regsvr32 /s)",
      [](CHostOptions& o, const std::string& v, std::string* pWhy) {
          // Makes Route return the named route rather than choose one from --session and --dll.
          o.bCreateGiven = true;
          return ParseCreateRoute(v.c_str(), &o.create)
                 || Refuse(pWhy, "bad route '" + v + "' for --create (dll, cocreate or enum)");
      } },
    { "--help", nullptr, Group::Run, "this text",
      SetFlag<&CHostOptions::bHelp> },

    { "--draw", nullptr, Group::Callback, "draw a frame counter and a moving box into every frame",
      SetFlag<&CHostOptions::bDraw> },
    { "--drop", "N", Group::Callback, "drop every N-th frame",
      [](CHostOptions& o, const std::string& v, std::string* pWhy) {
          return StoreFrameInterval("--drop", v, &o.dropEvery, pWhy);
      } },
    { "--repeat", "N", Group::Callback, "replace every N-th frame by the last frame kept",
      [](CHostOptions& o, const std::string& v, std::string* pWhy) {
          return StoreFrameInterval("--repeat", v, &o.repeatEvery, pWhy);
      } },
    { "--slow", "MS", Group::Callback, "the callback takes MS milliseconds per frame (1 to 60000)",
      [](CHostOptions& o, const std::string& v, std::string* pWhy) {
          // Zero is refused because BindsCallback takes a nonzero slowMs as a request for a
          // callback.
          return ParseNumber(v, 1, 60000, &o.slowMs)
                 || Refuse(pWhy, "bad value '" + v + "' for --slow (1 to 60000 ms)");
      } },
    { "--thread", "streaming|owner", Group::Callback,
      "streaming: the callback runs on the streaming thread (default);\n"
      "owner: on the main thread, which pumps messages while a worker streams",
      [](CHostOptions& o, const std::string& v, std::string* pWhy) {
          // BindsCallback tests this flag, so even "--thread streaming", which names the default,
          // binds a callback.
          o.bThreadGiven = true;
          if (v == "streaming") o.thread = CallbackThread::Streaming;
          else if (v == "owner") o.thread = CallbackThread::Owner;
          else return Refuse(pWhy, "bad thread '" + v + "' (streaming or owner)");
          return true;
      } },
};

// Names must match exactly, including case; abbreviations are not recognised. Null means that
// there is no such option.
const OptionRow* FindOption(const std::string& name)
{
    for (const OptionRow& row : kOptions)
        if (name == row.pszName) return &row;
    return nullptr;
}

// By group, in the order of OptionRow::Group; null: no heading.
const char* const kGroupHeadings[] = {
    nullptr,
    "Callback (binds a callback object to the transform):",
};

std::string BuildUsage()
{
    const size_t kHelpColumn = 22;
    const std::string indent(kHelpColumn, ' ');
    std::string text = "usage: mfhost [options] [--input PATTERN|FILE|DIR]... [FILE...]\n"
                       "Streams video frames through the QxFVCallback transform and writes the output as PNG or BMP "
                       "files.\n";
    // Walks the whole table once per group, so rows keep their table order within a group and need
    // not stand together by group.
    for (size_t group = 0; group < std::size(kGroupHeadings); ++group)
    {
        text += "\n";
        if (kGroupHeadings[group]) text += std::string(kGroupHeadings[group]) + "\n";
        for (const OptionRow& row : kOptions)
        {
            if (static_cast<size_t>(row.group) != group) continue;
            std::string head = std::string("  ") + row.pszName;
            if (row.pszValue) head += std::string(" ") + row.pszValue;
            // Keeps at least two blanks before the help text. "  --frames N" has 12 characters and
            // gets 10 blanks; a head of more than 20 puts the help on the next line. The test also
            // keeps the unsigned subtraction from wrapping.
            head += head.size() + 2 > kHelpColumn ? "\n" + indent : std::string(kHelpColumn - head.size(), ' ');
            text += head;
            for (const char* p = row.pszHelp; *p; ++p)
                text += *p == '\n' ? "\n" + indent : std::string(1, *p);
            text += "\n";
        }
    }
    return text;
}
}

const char* CHostOptions::Usage()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const std::string usage = BuildUsage();
    return usage.c_str();
}

// Starts from the defaults, so nothing of an earlier parse remains. It stops at the first bad
// argument and leaves the fields stored up to then, so use them only after success.
HRESULT CHostOptions::Parse(const std::vector<std::string>& args, std::string* pError)
{
    *this = CHostOptions();
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        // "/?" does not start with '-', so without this test it would be taken for an input.
        const bool bHelpAlias = arg == "-h" || arg == "/?";
        // An empty argument and a lone "-" are also stored as inputs.
        if (!bHelpAlias && (arg.empty() || arg[0] != '-' || arg == "-"))
        {
            inputs.push_back(arg);
            continue;
        }
        // Only arguments with two dashes are split, at the first '=': "--size=640x480" gives
        // "--size" and "640x480", and "--out=a=b" keeps "a=b" as the value. Without '=', npos
        // makes substr return the whole argument.
        const size_t equals = arg.compare(0, 2, "--") == 0 ? arg.find('=') : std::string::npos;
        const std::string name = bHelpAlias ? "--help" : arg.substr(0, equals);
        const OptionRow* pRow = FindOption(name);
        if (!pRow) return Fail(pError, "unknown option '" + arg + "'");
        std::string value;
        if (!pRow->pszValue)
        {
            // Even "--draw=" with nothing behind it is refused.
            if (equals != std::string::npos) return Fail(pError, "option " + name + " takes no value");
        }
        else if (equals != std::string::npos) value = arg.substr(equals + 1);
        else if (i + 1 < args.size()) value = args[++i];
        // Catches both "--out=" and an option that ends the command line. A value from the next
        // argument is taken even if it starts with '-'.
        if (pRow->pszValue && value.empty()) return Fail(pError, "option " + name + " needs a value");
        std::string why;
        if (!pRow->apply(*this, value, &why)) return Fail(pError, why);
    }
    return CheckCombination(pError);
}

// What the options mean together.
HRESULT CHostOptions::CheckCombination(std::string* pError) const
{
    if (!inputs.empty() && bSizeGiven) return Fail(pError, "--size applies to generated frames only; input files set the size");
    if (!inputs.empty() && (bTopDown)) return Fail(pError, "--topdown applies to generated frames only");
    // The field create starts as Dll, so only an explicit --create with another route gets here.
    if (!dllPath.empty() && create != CreateRoute::Dll)
        return Fail(pError, "--dll applies to --create dll only; a registered transform comes from the registry");
    // This is the first check that looks at the disk; the ones above need only the parsed fields.
    const auto video = std::find_if(inputs.begin(), inputs.end(), IsVideoFile);
    if (video == inputs.end()) return S_OK;
    // Two video files are refused as well as a video next to BMP files; the message names the
    // first video found.
    if (inputs.size() > 1) return Fail(pError, "a video file is the only input of a run (" + *video + " is no BMP file)");
    if (!bSession) return Fail(pError, *video + " is no BMP file; a video file plays in --session mode only");
    // --size and --topdown need no test here, since the checks above refuse them with any input.
    if (pFormat || bFramesGiven || bFlip)
        return Fail(pError, "--format, --frames and --flip apply to generated frames and BMP files only");
    return S_OK;
}

bool CHostOptions::IsVideoFile(const std::string& path)
{
    // Tested before the disk is asked, because a pattern is not itself the name of a file.
    if (path.find('%') != std::string::npos) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return HasVideoExtension(path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    // Reached only for an existing path that is not a folder, so the content decides and the
    // extension no longer matters.
    return !StartsAsBmp(path);
}
