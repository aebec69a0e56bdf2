// Opens the About page in the platform's property frame, writes a picture of
// the frame to a PNG file and closes it. Usage: about_screenshot OUTPUT.png
#include "Module.h"
#include "aboutframe/PngFile.h"
#include "aboutframe/PropertyFrameThread.h"
#include "aboutframe/ScreenPixels.h"

#include <mfapi.h>
#include <objbase.h>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: about_screenshot OUTPUT.png\n");
        return 2;
    }
    g_hModule = GetModuleHandleA(nullptr);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET);
    int result = 1;
    {
        PropertyFrameThread frame;
        if (frame.IsOpen())
        {
            frame.Run([&] { RedrawWindow(frame.Frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); });
            SIZE size = {};
            std::vector<DWORD> pixels = ScreenPixels(frame.Frame(), &size);
            if (WritePngFile(argv[1], pixels, size.cx, size.cy))
            {
                printf("%s: %ld x %ld\n", argv[1], size.cx, size.cy);
                result = 0;
            }
        }
        if (result) fprintf(stderr, "about_screenshot: no picture written\n");
    }
    MFShutdown();
    CoUninitialize();
    return result;
}
