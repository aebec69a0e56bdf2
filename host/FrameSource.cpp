/*
 * Turns the host's inputs into numbered frames of one size and bit depth. Open must come first: it
 * expands the inputs into a list of files and loads the first one, or, with no inputs, creates an
 * empty picture of the requested size. That first picture is the model that Read holds later
 * frames to. An empty file list is what marks the generated mode.
 */
#include "FrameSource.h"

#include "picture/BmpCodec.h"
#include "picture/TestPattern.h"

#include <algorithm>
#include <cstring>

namespace
{
bool FileExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectory(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Digits compare one by one, so frame10.bmp sorts before frame2.bmp; numbered files need leading
// zeros to stay in order.
bool LessNoCase(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
}

HRESULT Fail(std::string* pError, const std::string& why, HRESULT hr = E_INVALIDARG)
{
    if (pError) *pError = why;
    return hr;
}
}

// Copies the pattern and replaces its conversion by the number: "f%03d.bmp" with 7 gives
// "f007.bmp". *pName is left alone on failure.
bool CFrameSource::FormatPattern(const std::string& pattern, UINT32 number, std::string* pName)
{
    std::string name;
    int conversions = 0;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] != '%') { name += pattern[i]; continue; }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') { name += '%'; ++i; continue; }
        size_t j = i + 1;
        bool bZero = j < pattern.size() && pattern[j] == '0';
        if (bZero) ++j;
        UINT32 width = 0;
        // Stops once the width reaches 100, so a long run of digits cannot overflow; the check
        // below then refuses anything above 32.
        for (; j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 100; ++j)
            width = width * 10 + static_cast<UINT32>(pattern[j] - '0');
        if (j >= pattern.size() || pattern[j] != 'd' || width > 32) return false;
        std::string digits = std::to_string(number);
        if (digits.size() < width) digits.insert(0, width - digits.size(), bZero ? '0' : ' ');
        name += digits;
        ++conversions;
        // Leaves i on the 'd', which the loop's own increment then passes.
        i = j;
    }
    if (conversions != 1) return false;
    *pName = name;
    return true;
}

// Appends the files of one input to m_files. A percent sign makes it a pattern, a directory gives
// its .bmp files, and anything else is taken as a file name without a look at the disk, so a
// missing file shows up only when it is read.
HRESULT CFrameSource::AddInput(const std::string& input, std::string* pError)
{
    if (input.find('%') != std::string::npos)
    {
        std::string name;
        if (!FormatPattern(input, 0, &name))
            return Fail(pError, "bad input pattern '" + input + "' (one %d, %3d or %03d; %% for a literal %)");
        // A numbered sequence may start at 0 or at 1.
        UINT32 number = FileExists(name) ? 0 : 1;
        size_t before = m_files.size();
        // Ends at the first gap: with files 1, 2 and 4 only 1 and 2 are taken.
        for (; FormatPattern(input, number, &name) && FileExists(name); ++number) m_files.push_back(name);
        if (m_files.size() == before) return Fail(pError, "no file matches the input pattern '" + input + "'");
        return S_OK;
    }
    if (IsDirectory(input))
    {
        // Joined with the separator the folder was given with.
        std::string folder = input;
        // "in/run" gets a slash; "in\run" and plain "run" get a backslash.
        if (folder.back() != '\\' && folder.back() != '/')
            folder += input.find('/') != std::string::npos && input.find('\\') == std::string::npos ? '/' : '\\';
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE hFind = FindFirstFileA((folder + "*.bmp").c_str(), &found);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            do
            {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
            } while (FindNextFileA(hFind, &found));
            FindClose(hFind);
        }
        if (names.empty()) return Fail(pError, "no .bmp file in the input directory '" + input + "'");
        std::sort(names.begin(), names.end(), LessNoCase);
        for (const std::string& name : names) m_files.push_back(folder + name);
        return S_OK;
    }
    m_files.push_back(input);
    return S_OK;
}

HRESULT CFrameSource::Open(const CHostOptions& options, std::string* pError)
{
    // AddInput only appends, so a second Open would otherwise keep the old files.
    m_files.clear();
    for (const std::string& input : options.inputs)
    {
        HRESULT hr = AddInput(input, pError);
        if (FAILED(hr)) return hr;
    }

    if (m_files.empty())
    {
        m_pFormat = options.pFormat ? options.pFormat : FindPixelFormatByName("rgb32");
        m_frameCount = options.frames;
        // The pixels of this picture are not used; Read takes its size, depth and row order for
        // each generated frame.
        return m_first.Create(options.width, options.height, m_pFormat->bitCount, options.bTopDown);
    }

    // The default frame count does not shorten a file list, only an explicit one does. It must be
    // at least 1, as Parse ensures, because m_files[0] is read below.
    if (options.bFramesGiven && options.frames < m_files.size()) m_files.resize(options.frames);
    m_frameCount = static_cast<UINT32>(std::min<size_t>(m_files.size(), 0xFFFFFFFFu));

    std::string why;
    HRESULT hr = CBmpCodec::ReadFile(m_files[0], &m_first, &why);
    if (FAILED(hr)) return Fail(pError, m_files[0] + ": " + why, hr);
    m_pFormat = FindPixelFormatByBitCount(m_first.BitCount());
    // Compares pointers, so both lookups must return the same object for the same format.
    if (options.pFormat && options.pFormat != m_pFormat)
        return Fail(pError, m_files[0] + ": the file has " + std::to_string(m_first.BitCount())
                                + " bits per pixel, not the format given with --format");
    return S_OK;
}

HRESULT CFrameSource::Read(UINT32 index, CDibImage* pImage, std::string* pError)
{
    // With files, m_frameCount is never above m_files.size(), so this check also guards the
    // indexing below.
    if (index >= m_frameCount) return Fail(pError, "no frame " + std::to_string(index), E_INVALIDARG);
    if (m_files.empty())
    {
        HRESULT hr = pImage->Create(m_first.Width(), m_first.Height(), m_first.BitCount(), m_first.IsTopDown());
        if (FAILED(hr)) return Fail(pError, "cannot make a frame of this size", hr);
        CDibSurface surface = pImage->Surface();
        CTestPattern::Render(index, surface);
        return S_OK;
    }
    // Open has already decoded the first file, so it is copied rather than read again.
    if (index == 0)
    {
        *pImage = m_first;
        return S_OK;
    }

    std::string why;
    HRESULT hr = CBmpCodec::ReadFile(m_files[index], pImage, &why);
    if (FAILED(hr)) return Fail(pError, m_files[index] + ": " + why, hr);
    // Row order is not part of this check, since a difference there is put right below. On a
    // mismatch pImage already holds the picture that was refused.
    if (pImage->Width() != m_first.Width() || pImage->Height() != m_first.Height()
        || pImage->BitCount() != m_first.BitCount())
        return Fail(pError, m_files[index] + ": size or bit depth differs from the first file ("
                                + std::to_string(pImage->Width()) + "x" + std::to_string(pImage->Height()) + "x"
                                + std::to_string(pImage->BitCount()) + " against "
                                + std::to_string(m_first.Width()) + "x" + std::to_string(m_first.Height()) + "x"
                                + std::to_string(m_first.BitCount()) + ")");
    // The stream keeps the first file's row order and colour table.
    if (pImage->IsTopDown() != m_first.IsTopDown()) pImage->ReverseRowOrder();
    return S_OK;
}

std::string CFrameSource::Describe(UINT32 index) const
{
    if (index < m_files.size()) return m_files[index];
    return "generated frame " + std::to_string(index);
}
