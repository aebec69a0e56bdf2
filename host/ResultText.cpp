/*
 * Turns an HRESULT into one line of text for messages. DescribeResult writes the code in
 * hexadecimal, then looks it up in a fixed table of Media Foundation codes, and asks the system's
 * message table only when that finds nothing. When neither has words, the hexadecimal code is the
 * whole answer, so the result is not empty for any code.
 */
#include "ResultText.h"

#include <mferror.h>

#include <cstdio>

namespace
{
// pszName and pszText point to string literals, so the table owns nothing and needs no clean-up.
struct ResultWords
{
    HRESULT hr;
    const char* pszName;
    const char* pszText;
};

// The Media Foundation codes a host meets, opening files and running a session.
const ResultWords kMediaFoundationResults[] = {
    { MF_E_UNEXPECTED, "MF_E_UNEXPECTED", "Media Foundation met an unexpected condition" },
    { MF_E_INVALIDMEDIATYPE, "MF_E_INVALIDMEDIATYPE", "the media type is not valid here" },
    { MF_E_INVALIDREQUEST, "MF_E_INVALIDREQUEST", "the request is not valid in the object's current state" },
    { MF_E_INVALIDTYPE, "MF_E_INVALIDTYPE", "the data has the wrong type" },
    { MF_E_NO_MORE_TYPES, "MF_E_NO_MORE_TYPES", "no further media type fits" },
    { MF_E_INVALID_FILE_FORMAT, "MF_E_INVALID_FILE_FORMAT", "the file's format is not valid" },
    { MF_E_UNSUPPORTED_SCHEME, "MF_E_UNSUPPORTED_SCHEME", "no source for this kind of URL" },
    { MF_E_UNSUPPORTED_BYTESTREAM_TYPE, "MF_E_UNSUPPORTED_BYTESTREAM_TYPE", "no source reads this kind of file" },
    { MF_E_UNSUPPORTED_FORMAT, "MF_E_UNSUPPORTED_FORMAT", "the format is not supported" },
    { MF_E_NOT_FOUND, "MF_E_NOT_FOUND", "not found" },
    { MF_E_ATTRIBUTENOTFOUND, "MF_E_ATTRIBUTENOTFOUND", "the attribute is not set" },
    { MF_E_BUFFERTOOSMALL, "MF_E_BUFFERTOOSMALL", "the buffer is too small" },
    { MF_E_NOTACCEPTING, "MF_E_NOTACCEPTING", "the object takes no more data now" },
    { MF_E_SHUTDOWN, "MF_E_SHUTDOWN", "the object has been shut down" },
    { MF_E_TOPO_CODEC_NOT_FOUND, "MF_E_TOPO_CODEC_NOT_FOUND", "no decoder or converter joins the two types" },
    { MF_E_TOPO_UNSUPPORTED, "MF_E_TOPO_UNSUPPORTED", "the topology is not supported" },
    { MF_E_TRANSFORM_TYPE_NOT_SET, "MF_E_TRANSFORM_TYPE_NOT_SET", "a media type of the transform is not set" },
};
}

std::string DescribeResult(HRESULT hr)
{
    char code[16];
    // "0x", eight digits and the terminating null take 11 bytes; E_FAIL gives 0x80004005.
    std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(hr));
    for (const ResultWords& words : kMediaFoundationResults)
        if (words.hr == hr) return std::string(code) + ": " + words.pszName + ", " + words.pszText;

    char text[256] = "";
    // IGNORE_INSERTS leaves placeholders such as %1 as they are; without it the system would look
    // for arguments, and none are passed. The call returns 0 when it has no text or the buffer is
    // too small. System texts end in a line break, which the loop after it cuts off.
    DWORD cch = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               static_cast<DWORD>(hr), 0, text, sizeof(text), nullptr);
    while (cch > 0 && (text[cch - 1] == '\n' || text[cch - 1] == '\r' || text[cch - 1] == ' ')) text[--cch] = '\0';
    return cch ? std::string(code) + ": " + text : std::string(code);
}
