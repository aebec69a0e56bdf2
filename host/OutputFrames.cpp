/*
 * Checks, counts and stores the frames that come out of the transform. Begin comes first, and
 * SetLayout must precede the first Take, which sizes and copies each frame by that layout. Take
 * compares the frame with its input if one is passed, hands it to the contact sheet and writes its
 * file. Finish draws the sheet from m_hasOutput, the record of which inputs came out, and the
 * callback's answers. The statistics belong to the caller and must outlive these calls.
 */
#include "OutputFrames.h"

#include "picture/BmpCodec.h"
#include "HostReport.h"
#include "picture/PngCodec.h"

#include "mf/DibLayout.h"

#include <cstdio>
#include <cstring>

namespace
{
// The folder's own separator, so that a path given with '/' prints as one.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    // "out/run" is joined with '/', while "out" and a path that mixes both separators get a
    // backslash.
    const bool bSlash = folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
    return folder + (bSlash ? "/" : "\\") + name;
}
}

void COutputFrames::Begin(const CHostOptions& options, UINT32 inputFrames, LONGLONG frameDuration,
                          CStreamStats* pStats)
{
    m_pStats = pStats;
    m_outDir = options.outDir;
    m_type = options.image;
    m_frameDuration = frameDuration;
    m_bSheet = !options.outDir.empty() && !options.bNoSheet;
    m_sheetEvery = options.sheetEvery;
    m_hasOutput.assign(inputFrames, false);
    m_sheetPath.clear();
    m_bSheetBegun = false;
}

void COutputFrames::SetLayout(const Layout& layout)
{
    m_layout = layout;
    // The sheet keeps the size of the first layout; tiles are scaled to it.
    if (!m_bSheet || m_bSheetBegun) return;
    m_sheet.Begin(static_cast<UINT32>(m_hasOutput.size()), m_sheetEvery, layout.width, layout.height);
    m_bSheetBegun = true;
}

HRESULT COutputFrames::Take(UINT32 inputIndex, const BYTE* pData, DWORD cbData, LONGLONG time, LONGLONG duration,
                            bool bDiscontinuity, const CDibImage* pInput)
{
    // Files are numbered by output, the sheet by input: if the second input is dropped, the third
    // is written as frame0002.
    const UINT32 outputIndex = m_pStats->framesOut++;
    // A file's frame count is known for sure only once it has played.
    if (inputIndex >= m_hasOutput.size()) m_hasOutput.resize(static_cast<size_t>(inputIndex) + 1, false);
    m_hasOutput[inputIndex] = true;
    if (bDiscontinuity)
    {
        ++m_pStats->discontinuities;
        m_pStats->discontinuityFrames.push_back(inputIndex + 1);
    }
    // The expected time follows from the input's index: with a duration of 333333, index 3 must
    // carry 999999. A dropped frame thus leaves a gap in time.
    if (time != static_cast<LONGLONG>(inputIndex) * m_frameDuration || duration != m_frameDuration)
        ++m_pStats->timeMismatches;

    const UINT32 cbImage = static_cast<UINT32>(DibImageBytes(m_layout.bitCount, m_layout.width, m_layout.height));
    // Must come before the copy, which reads cbImage bytes. A longer buffer is accepted and its
    // tail ignored; a short frame has already been counted as output.
    if (cbData < cbImage)
    {
        ReportMessage("output frame " + std::to_string(outputIndex + 1) + " holds " + std::to_string(cbData)
                      + " bytes, less than a frame of " + std::to_string(cbImage));
        return E_UNEXPECTED;
    }
    CDibImage frame;
    HRESULT hr = frame.Create(m_layout.width, m_layout.height, m_layout.bitCount, m_layout.bTopDown);
    if (FAILED(hr)) return hr;
    std::memcpy(frame.Data(), pData, cbImage);
    frame.Palette() = m_layout.palette;

    if (pInput)
    {
        ++m_pStats->passthroughChecked;
        // Works on a copy because the rows are reversed in place and the untouched input is needed
        // again below. The input must have the layout's size and depth, since cbImage bytes of
        // both are compared.
        CDibImage expected = *pInput;
        const bool bReordered = expected.IsTopDown() != frame.IsTopDown();
        if (bReordered) expected.ReverseRowOrder();
        if (std::memcmp(expected.Data(), frame.Data(), cbImage) != 0)
        {
            ++m_pStats->passthroughDiffer;
            // Tells a missing flip apart from damaged pixels.
            if (bReordered && std::memcmp(pInput->Data(), frame.Data(), cbImage) == 0) ++m_pStats->passthroughUnflipped;
        }
    }

    // Comes before the file is written, so a failed write does not keep the frame off the sheet.
    if (m_bSheet && FAILED(hr = m_sheet.AddPicture(inputIndex, frame)))
        return ReportFailure(hr, "keeping a frame for the contact sheet failed");
    if (m_outDir.empty()) return S_OK;
    char name[32];
    std::snprintf(name, sizeof(name), "frame%04u.%s", outputIndex + 1, m_type == ImageFileType::Png ? "png" : "bmp");
    hr = WriteImage(JoinPath(m_outDir, name), frame);
    // The conditional selects the counter itself, so exactly one of the two goes up.
    ++(SUCCEEDED(hr) ? m_pStats->filesWritten : m_pStats->writeFailures);
    return hr;
}

HRESULT COutputFrames::WriteImage(const std::string& path, const CDibImage& frame) const
{
    std::string why;
    HRESULT hr = m_type == ImageFileType::Png ? CPngCodec::WriteFile(path, frame, &why)
                                              : CBmpCodec::WriteFile(path, frame, &why);
    if (FAILED(hr)) return ReportFailure(hr, path + ": " + why);
    return S_OK;
}

HRESULT COutputFrames::Finish(const std::vector<LONG>* pAnswers, UINT32 inputFrames)
{
    // Without any layout the sheet has no tile size, so there is nothing to draw and that is no
    // error.
    if (!m_bSheet || !m_bSheetBegun) return S_OK;
    // Inputs after the last output have no entry if the list was begun shorter; they are added as
    // having no output. The list never shrinks here.
    if (inputFrames > m_hasOutput.size()) m_hasOutput.resize(inputFrames, false);
    m_sheet.SetInputFrames(static_cast<UINT32>(m_hasOutput.size()));
    CDibImage sheet;
    HRESULT hr = m_sheet.Render(CFrameFates::Resolve(m_hasOutput, pAnswers), &sheet);
    if (FAILED(hr)) return ReportFailure(hr, "making the contact sheet failed");
    // The sheet is for people: PNG whatever the frames are written as.
    std::string why;
    const std::string path = JoinPath(m_outDir, "contact-sheet.png");
    if (FAILED(hr = CPngCodec::WriteFile(path, sheet, &why))) return ReportFailure(hr, path + ": " + why);
    // Set only once the file is written, so the path stays empty when there is no sheet.
    m_sheetPath = path;
    return S_OK;
}
