#pragma once
// Where the host's input frames come from: the generated test pattern, or a
// sequence of BMP files whose first file sets the format and size.

#include "picture/DibImage.h"
#include "HostOptions.h"

#include <windows.h>

#include <string>
#include <vector>

class CFrameSource
{
public:
    // Resolves the inputs and reads the first file. On failure pError says why.
    HRESULT Open(const CHostOptions& options, std::string* pError);

    UINT32 FrameCount() const { return m_frameCount; }
    const PixelFormat& Format() const { return *m_pFormat; }
    UINT32 Width() const { return m_first.Width(); }
    UINT32 Height() const { return m_first.Height(); }
    bool IsTopDown() const { return m_first.IsTopDown(); }
    const CDibPalette& Palette() const { return m_first.Palette(); }
    bool IsGenerated() const { return m_files.empty(); }

    // Frame index (0-based): a file that does not match the first fails.
    HRESULT Read(UINT32 index, CDibImage* pImage, std::string* pError);
    // A name for messages: the file's path, or "generated frame N".
    std::string Describe(UINT32 index) const;

    // Expands one integer conversion (%d, %5d, %05d; %% is a literal %) of a
    // file name pattern; false for a pattern without exactly one.
    static bool FormatPattern(const std::string& pattern, UINT32 number, std::string* pName);

private:
    HRESULT AddInput(const std::string& input, std::string* pError);

    std::vector<std::string> m_files;
    UINT32 m_frameCount = 0;
    const PixelFormat* m_pFormat = nullptr;
    CDibImage m_first;
};
