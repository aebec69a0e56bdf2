// Test programs start COM and Media Foundation once, as a host would.
#include "Module.h"
#include "support/CrashReport.h"

#include <gtest/gtest.h>
#include <mfapi.h>
#include <objbase.h>

int main(int argc, char** argv)
{
    CrashReport::Install();
    // Code linked in directly registers its window classes with this program.
    g_hModule = GetModuleHandleA(nullptr);
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET);
    int result = RUN_ALL_TESTS();
    MFShutdown();
    CoUninitialize();
    return result;
}
