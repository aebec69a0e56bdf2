#pragma once
// What the host does with every frame that comes out, in either mode: counts
// it, checks its time stamp and (with no callback bound) its pixels against
// the input, writes it as an image file, and keeps a copy for the contact sheet.

#include "picture/ContactSheet.h"
#include "picture/DibImage.h"
#include "HostOptions.h"
#include "StreamStats.h"

#include <windows.h>

#include <string>
#include <vector>

class COutputFrames
{
public:
    // The layout of what comes out: the input's format in the output type's row order.
    struct Layout
    {
        UINT32 width = 0;
        UINT32 height = 0;
        UINT32 bitCount = 0;
        bool bTopDown = false;
        CDibPalette palette;
    };

    void Begin(const CHostOptions& options, UINT32 inputFrames, LONGLONG frameDuration, CStreamStats* pStats);
    // Before the first Take.
    void SetLayout(const Layout& layout);
    const Layout& GetLayout() const { return m_layout; }

    // One output frame for the input frame inputIndex. pInput: that input,
    // for the pixel check with no callback bound (null: not checked).
    HRESULT Take(UINT32 inputIndex, const BYTE* pData, DWORD cbData, LONGLONG time, LONGLONG duration,
                 bool bDiscontinuity, const CDibImage* pInput);

    // Writes the contact sheet, when there is one; pAnswers: the callback's
    // results in call order, null with no callback bound. inputFrames: how
    // many went in, when it is known only now (0: as Begin said).
    HRESULT Finish(const std::vector<LONG>* pAnswers, UINT32 inputFrames = 0);
    // Empty when no sheet was written.
    const std::string& SheetPath() const { return m_sheetPath; }

private:
    HRESULT WriteImage(const std::string& path, const CDibImage& frame) const;

    CStreamStats* m_pStats = nullptr;
    Layout m_layout;
    std::string m_outDir;
    ImageFileType m_type = ImageFileType::Png;
    LONGLONG m_frameDuration = 0;
    bool m_bSheet = false;
    UINT32 m_sheetEvery = 0;        // --sheet; 0: chosen
    bool m_bSheetBegun = false;
    CContactSheet m_sheet;
    std::vector<bool> m_hasOutput;  // per input frame
    std::string m_sheetPath;
};
