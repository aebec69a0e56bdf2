#pragma once
// The command line of mfhost.

#include "PixelFormat.h"
#include "creation/CreateRoute.h"

#include <windows.h>

#include <string>
#include <vector>

enum class ImageFileType
{
    Png,  // through the platform's imaging component
    Bmp,
};

enum class CallbackThread
{
    Streaming,  // the callback runs on the thread that streams the frames
    Owner,      // the callback runs on the main thread, which binds it and pumps messages
};

class CHostOptions
{
public:
    // args excludes the program name. On failure pError says why. The
    // options are one table (HostOptions.cpp), which the usage shows.
    HRESULT Parse(const std::vector<std::string>& args, std::string* pError);
    static const char* Usage();

    // --create when given; otherwise the session mode finds the registered
    // transform unless --dll names a file, and the direct mode uses the DLL.
    CreateRoute Route() const
    {
        if (bCreateGiven) return create;
        return bSession && dllPath.empty() ? CreateRoute::Enum : CreateRoute::Dll;
    }

    // One input, a video file for the platform's source resolver.
    bool PlaysVideoFile() const { return inputs.size() == 1 && IsVideoFile(inputs[0]); }
    // Any file that is not a BMP, by its first bytes whatever its name; a path
    // that names no file, by its extension (.mp4, .avi, .webm and the like),
    // so that the resolver says what is missing. Never a folder or a pattern.
    static bool IsVideoFile(const std::string& path);

    bool BindsCallback() const { return bDraw || dropEvery || repeatEvery || slowMs || bThreadGiven; }

    bool bHelp = false;
    bool bSession = false;                   // --session: through the platform's Media Session
    const PixelFormat* pFormat = nullptr;    // --format; null: rgb32, or the input files' depth
    UINT32 width = 320;                      // --size
    UINT32 height = 240;
    bool bSizeGiven = false;
    UINT32 frames = 30;                      // --frames
    bool bFramesGiven = false;
    bool bTopDown = false;                   // --topdown: generated frames stored top row first
    bool bFlip = false;                      // --flip: output type with the opposite row order
    bool bProvideSamples = false;            // --provide-samples: the transform provides the output samples
    std::vector<std::string> inputs;         // --input and bare arguments
    std::string outDir;                      // --out; empty: no files written
    ImageFileType image = ImageFileType::Png;  // --image
    UINT32 sheetEvery = 0;                   // --sheet N: every N-th frame on the contact sheet; 0: chosen
    bool bNoSheet = false;                   // --no-sheet
    std::string dllPath;                     // --dll; empty: next to the program
    CreateRoute create = CreateRoute::Dll;   // --create: how the transform is come by
    bool bCreateGiven = false;
    bool bDraw = false;                      // --draw
    UINT32 dropEvery = 0;                    // --drop N
    UINT32 repeatEvery = 0;                  // --repeat N
    UINT32 slowMs = 0;                       // --slow MS: the callback takes this long
    CallbackThread thread = CallbackThread::Streaming;  // --thread
    bool bThreadGiven = false;

private:
    HRESULT CheckCombination(std::string* pError) const;
};
