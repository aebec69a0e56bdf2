/*
 * Turns a component's display name into a web link, an online help address, a help file name or a
 * local topic. The online address and the local topic first pass through DropMF; the page's file
 * name does not, so a transform "Foo MF Bar" has the file name "FooMFBar.htm" but the topic
 * "FooBar". Text is assembled through CFixedText, whose Fits result decides between success and an
 * emptied buffer.
 */
#include "ui/HelpNames.h"

#include "ui/MakerSite.h"
#include "util/FixedText.h"

#include <windows.h>

namespace
{
const size_t MAX_NAME = MAX_PATH;
// At most this many characters of the product name go into the campaign.
const size_t MAX_CAMPAIGN_NAME = 99;

// Characters that file names and help topics cannot hold.
bool IsSpecial(char ch)
{
    // strchr also finds the terminator of its list, so '\0' has to be ruled out first.
    return ch != '\0' && strchr("\\/:*?\"<>|()-", ch) != nullptr;
}

// Appends the name as file names and topics hold it: no spaces, no specials.
void AppendFileNameChars(CFixedText& out, const char* pszName)
{
    for (const char* p = pszName; *p; ++p)
    {
        if (*p != ' ' && !IsSpecial(*p)) out.Append(*p);
    }
}

// Web addresses carry no spaces, dots or brackets in their last part.
char ToAddressChar(char ch)
{
    switch (ch)
    {
    case ' ': case '/': case '.': return '-';
    case '[': return '(';
    case ']': return ')';
    default: return ch;
    }
}

// Transform help is filed without the " MF " of the display name.
bool DropMF(const char* pszName, ComponentHelpKind kind, char* pszOut, size_t cbOut)
{
    CFixedText out(pszOut, cbOut);
    for (const char* p = pszName; *p;)
    {
        // The match needs both spaces and leaves one: "Foo MF Bar" becomes "Foo Bar", while a name
        // ending in " MF" stays whole.
        if (kind == COMPONENT_HELP_TRANSFORM && strncmp(p, " MF ", 4) == 0)
        {
            out.Append(' ');
            p += 4;
            continue;
        }
        out.Append(*p++);
    }
    return out.Fits();
}

bool MakeCampaign(const char* pszProductName, char* pszOut, size_t cbOut)
{
    char szName[MAX_CAMPAIGN_NAME + 1] = {};
    // A longer name is cut here, not refused.
    lstrcpynA(szName, pszProductName, sizeof(szName));
    // Cut at the bracket before trimming, so that the space in front of it does not end up as a
    // dash: "Foo Bar (x)" gives "Foo-Bar".
    if (char* pCut = strchr(szName, '(')) *pCut = '\0';
    for (size_t n = strlen(szName); n > 0 && szName[n - 1] == ' '; --n) szName[n - 1] = '\0';

    CFixedText out(pszOut, cbOut);
    for (const char* p = szName; *p; ++p) out.Append(ToAddressChar(*p));
    return out.Fits();
}
}

bool BuildProductLink(const char* pszProductName, char* pszLink, size_t cbLink)
{
    // Emptied here because a failed step below returns before the builder has touched the buffer.
    if (cbLink) pszLink[0] = '\0';
    char szCampaign[MAX_NAME];
    if (!MakeCampaign(pszProductName, szCampaign, sizeof(szCampaign))) return false;

    CFixedText link(pszLink, cbLink);
    link.Append(QX_MAKER_SITE_ROOT "?utm_source=" QX_MAKER_LINK_SOURCE "&utm_medium=about_dialog&utm_campaign=")
        .Append(szCampaign)
        .Append("&SrcOrigin=")
        .Append(szCampaign);
    if (link.Fits()) return true;
    pszLink[0] = '\0';
    return false;
}

bool MakePageHelpFileName(const char* pszName, char* pszFile, size_t cbFile)
{
    CFixedText file(pszFile, cbFile);
    AppendFileNameChars(file, pszName);
    file.Append(".htm");
    if (file.Fits()) return true;
    pszFile[0] = '\0';
    return false;
}

bool MakeOnlineHelpAddress(const char* pszName, ComponentHelpKind kind, char* pszAddress, size_t cbAddress)
{
    if (cbAddress) pszAddress[0] = '\0';
    char szName[MAX_NAME];
    if (!DropMF(pszName, kind, szName, sizeof(szName))) return false;

    CFixedText address(pszAddress, cbAddress);
    address.Append(QX_MAKER_HELP_ROOT "v22")
        .Append(kind == COMPONENT_HELP_TRANSFORM ? "/multimedia/transforms/" : "/multimedia/filters/");
    for (const char* p = szName; *p; ++p)
    {
        // The test sees the original character, so '/' and '-' are dropped and leave no dash,
        // while square brackets pass and become round: "A-B [C] 1.0" gives "AB-(C)-1-0".
        if (!IsSpecial(*p)) address.Append(ToAddressChar(*p));
    }
    address.Append(".html");
    if (address.Fits()) return true;
    pszAddress[0] = '\0';
    return false;
}

bool MakeLocalHelpTopic(const char* pszName, ComponentHelpKind kind, char* pszTopic, size_t cbTopic)
{
    if (cbTopic) pszTopic[0] = '\0';
    char szName[MAX_NAME];
    if (!DropMF(pszName, kind, szName, sizeof(szName))) return false;

    CFixedText topic(pszTopic, cbTopic);
    AppendFileNameChars(topic, szName);
    if (topic.Fits()) return true;
    pszTopic[0] = '\0';
    return false;
}
