/*
 * Reads the command line into CHostOptions and checks it. Parse handles the arguments one at a
 * time, with small helpers that accept a value only if all of it is valid, and then tests the
 * combinations once everything is known, so the order of the options does not matter. The first
 * problem ends the parse with a message for the user. IsVideoFile tells by name alone which inputs
 * are videos, and the combination rules depend on it.
 */
#include "HostOptions.h"

#include "picture/DibImage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace
{
// Upper limit for --frames and for the intervals of --drop, --repeat and --sheet. The error text
// for --frames spells it out, and a limit of more than nine digits could not be reached, because
// ParseNumber refuses longer text.
const UINT32 kMaxFrames = 1000000;

// Digits only, no sign, no overflow.
bool ParseNumber(const std::string& text, UINT32 minimum, UINT32 maximum, UINT32* pValue)
{
    // Nine digits give at most 999999999, which fits in 32 bits, so the loop cannot overflow. The
    // length counts leading zeros too.
    if (text.empty() || text.size() > 9) return false;
    UINT32 value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<UINT32>(c - '0');
    }
    // *pValue is written only after this test, so a refused number leaves the earlier setting as
    // it was.
    if (value < minimum || value > maximum) return false;
    *pValue = value;
    return true;
}

// Splits at the first x: "640x480" gives 640 and 480, while "640x480x2" fails because "480x2" is
// not all digits. An empty side fails as well. The width may already be stored when the height is
// refused.
bool ParseSize(const std::string& text, UINT32* pWidth, UINT32* pHeight)
{
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return ParseNumber(text.substr(0, x), 1, CDibImage::kMaxDimension, pWidth)
           && ParseNumber(text.substr(x + 1), 1, CDibImage::kMaxDimension, pHeight);
}

HRESULT Fail(std::string* pError, const std::string& why)
{
    if (pError) *pError = why;
    return E_INVALIDARG;
}
}

// The defaults and limits in this text are written out by hand, so a change to an option has to be
// repeated here.
const char* CHostOptions::Usage()
{
    return "usage: mfhost [options] [--input PATTERN|FILE|DIR]... [FILE...]\n"
           "Streams video frames through the QxFVCallback transform and writes the output as PNG or BMP files.\n"
           "\n"
           "  --format rgb32|rgb24|rgb8|rgb555  format of the generated frames (default rgb32)\n"
           "  --size WxH          size of the generated frames (default 320x240)\n"
           "  --frames N          number of frames (default 30; with input files: at most N files)\n"
           "  --topdown           generated frames store the top row first (default bottom-up)\n"
           "  --flip              ask for output rows in the opposite order to the input\n"
           "  --input PATH        BMP input: a pattern such as dir/frame%03d.bmp, a file, or a directory;\n"
           "                      with --session also a video file (.mp4, .avi, .wmv, ...), opened by the\n"
           "                      platform's source resolver\n"
           "                      (its *.bmp files sorted by name); may be repeated. The first file\n"
           "                      sets format and size; all must match it\n"
           "  --out DIR           write the output frames as DIR/frame0000.png ... (created if missing)\n"
           "                      and a contact sheet, DIR/contact-sheet.png\n"
           "  --image png|bmp     file type of the output frames (default png)\n"
           "  --sheet N           every N-th frame on the contact sheet (default: at most 60 tiles)\n"
           "  --no-sheet          no contact sheet\n"
           "  --session           run the frames through the platform's Media Session: a media source of\n"
           "                      the tool's own, the transform as a topology node, the sample grabber\n"
           "                      sink\n"
           "  --dll PATH          the transform DLL (default QxFVCallback.dll next to mfhost.exe)\n"
           "  --create dll|cocreate|enum\n"
           "                      dll: from the DLL's class factory (the direct mode's default); cocreate:\n"
           "                      CoCreateInstance; enum: MFTEnumEx among the video effects for the format\n"
           "                      (the session mode's default unless --dll is given; both need regsvr32)\n"
           "\n"
           "Callback (binds a callback object to the transform):\n"
           "  --draw              draw a frame counter and a moving box into every frame\n"
           "  --drop N            drop every N-th frame\n"
           "  --repeat N          replace every N-th frame by the last frame kept\n"
           "  --slow MS           the callback takes MS milliseconds per frame\n"
           "  --thread streaming|owner\n"
           "                      streaming: the callback runs on the streaming thread (default);\n"
           "                      owner: on the main thread, which pumps messages while a worker streams\n"
           "  --help              this text\n";
}

// Expects the arguments without the program's name, which would otherwise count as an input file.
// Starts from a fresh object, so nothing remains from an earlier parse; after a failure the
// options read so far stay set. An option given twice keeps the last value, except that inputs add
// up.
HRESULT CHostOptions::Parse(const std::vector<std::string>& args, std::string* pError)
{
    *this = CHostOptions();
    for (size_t i = 0; i < args.size(); ++i)
    {
        std::string name = args[i];
        std::string value;
        bool bHasValue = false;
        size_t equals = name.find('=');
        // Splits at the first equals sign, so "--out=a=b" gives the value "a=b". Arguments without
        // the two dashes stay whole, which lets a file name contain the sign.
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos)
        {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            bHasValue = true;
        }
        // Gives the value after the equals sign if there was one, even an empty one, or else uses
        // up the next argument. That argument is taken whatever it looks like, so a value may
        // begin with a dash.
        auto takeValue = [&]() -> bool {
            if (bHasValue) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        // A flag takes no value: "--draw=1" matches nothing here and is reported below as an
        // unknown option.
        auto isFlag = [&](const char* pszFlag) { return name == pszFlag && !bHasValue; };

        // An empty argument or a single dash is also treated as an input.
        if (name.empty() || name[0] != '-' || name == "-")
        {
            inputs.push_back(args[i]);
            continue;
        }
        // Parsing goes on after the help flag, so a later mistake still makes Parse fail with
        // bHelp already set.
        if (isFlag("--help") || isFlag("-h") || isFlag("/?")) { bHelp = true; continue; }
        if (isFlag("--draw")) { bDraw = true; continue; }
        if (isFlag("--topdown")) { bTopDown = true; continue; }
        if (isFlag("--flip")) { bFlip = true; continue; }
        if (isFlag("--session")) { bSession = true; continue; }
        if (isFlag("--no-sheet")) { bNoSheet = true; continue; }

        // Options that need a value. A name added here also needs its own branch below, since the
        // last branch stores the value of whatever is left as the DLL path.
        static const char* const kWithValue[] = { "--format", "--size", "--frames", "--input", "--out",
                                                  "--dll", "--drop", "--repeat", "--slow", "--thread",
                                                  "--image", "--sheet", "--create" };
        bool bKnown = false;
        for (const char* pszName : kWithValue) bKnown = bKnown || name == pszName;
        // Comes before takeValue, which may move i on; args[i] is still the option as the user
        // typed it.
        if (!bKnown) return Fail(pError, "unknown option '" + args[i] + "' (see --help)");
        if (!takeValue()) return Fail(pError, "option " + name + " needs a value");

        if (name == "--format")
        {
            pFormat = FindPixelFormatByName(value.c_str());
            if (!pFormat) return Fail(pError, "unknown format '" + value + "' (rgb32, rgb24, rgb8 or rgb555)");
        }
        else if (name == "--size")
        {
            if (!ParseSize(value, &width, &height))
                return Fail(pError, "bad size '" + value + "' (WxH, each 1 to 16384)");
            bSizeGiven = true;
        }
        else if (name == "--frames")
        {
            if (!ParseNumber(value, 1, kMaxFrames, &frames))
                return Fail(pError, "bad frame count '" + value + "' (1 to 1000000)");
            bFramesGiven = true;
        }
        else if (name == "--drop" || name == "--repeat")
        {
            // Both intervals share one check. Zero is refused, because in the settings it stands
            // for "never" and leaving the option out already says that.
            UINT32* pEvery = name == "--drop" ? &dropEvery : &repeatEvery;
            if (!ParseNumber(value, 1, kMaxFrames, pEvery))
                return Fail(pError, "bad value '" + value + "' for " + name + " (a frame interval of 1 or more)");
        }
        else if (name == "--image")
        {
            if (value == "png") image = ImageFileType::Png;
            else if (value == "bmp") image = ImageFileType::Bmp;
            else return Fail(pError, "bad image type '" + value + "' (png or bmp)");
        }
        else if (name == "--sheet")
        {
            if (!ParseNumber(value, 1, kMaxFrames, &sheetEvery))
                return Fail(pError, "bad value '" + value + "' for --sheet (a frame interval of 1 or more)");
        }
        else if (name == "--slow")
        {
            if (!ParseNumber(value, 1, 60000, &slowMs)) return Fail(pError, "bad value '" + value + "' for --slow (1 to 60000 ms)");
        }
        else if (name == "--thread")
        {
            if (value == "streaming") thread = CallbackThread::Streaming;
            else if (value == "owner") thread = CallbackThread::Owner;
            else return Fail(pError, "bad thread '" + value + "' (streaming or owner)");
            bThreadGiven = true;
        }
        else if (name == "--create")
        {
            if (!ParseCreateRoute(value.c_str(), &create))
                return Fail(pError, "bad route '" + value + "' for --create (dll, cocreate or enum)");
            bCreateGiven = true;
        }
        else if (value.empty())
            return Fail(pError, "option " + name + " needs a value");
        else if (name == "--input") inputs.push_back(value);
        else if (name == "--out") outDir = value;
        else dllPath = value;
    }
    // From here on the rules concern combinations, which can be judged only after the last
    // argument.
    if (!inputs.empty() && bSizeGiven) return Fail(pError, "--size applies to generated frames only; input files set the size");
    if (!inputs.empty() && (bTopDown)) return Fail(pError, "--topdown applies to generated frames only");
    if (!dllPath.empty() && create != CreateRoute::Dll)
        return Fail(pError, "--dll applies to --create dll only; a registered transform comes from the registry");
    // One video among the inputs is enough to bring in the rules below, so a video mixed with BMP
    // files is refused too.
    const bool bVideo = std::any_of(inputs.begin(), inputs.end(), IsVideoFile);
    if (bVideo && inputs.size() > 1) return Fail(pError, "a video file is the only input of a run");
    if (bVideo && !bSession) return Fail(pError, "a video file plays in --session mode only");
    // --size and --topdown need no mention, as the checks above already refuse them with any
    // input.
    if (bVideo && (pFormat || bFramesGiven || bFlip))
        return Fail(pError, "--format, --frames and --flip apply to generated frames and BMP files only");
    return S_OK;
}

// Looks only at the text after the last dot and does not open the file. "clip.MP4" becomes ".mp4"
// and matches; "dir.v1/clip" yields ".v1/clip" and does not.
bool CHostOptions::IsVideoFile(const std::string& path)
{
    static const char* const kExtensions[] = { ".mp4", ".m4v", ".mov", ".avi", ".wmv", ".asf", ".mkv", ".mpg" };
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string extension = path.substr(dot);
    // std::tolower is undefined for negative values other than EOF, and plain char may be signed,
    // hence the cast for letters outside ASCII.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* p) { return extension == p; });
}
