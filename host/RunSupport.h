#pragma once
// What both modes of mfhost do around the stream: the output folder, the
// callback object, the message loop of the thread that owns the callback.

#include "FrameSource.h"
#include "HostCallback.h"
#include "HostOptions.h"

#include "util/ComPtr.h"

#include <windows.h>

#include <string>

// Creates the folder and its missing parents, and removes the frames and the
// contact sheet of an earlier run so that the folder shows this run only.
HRESULT PrepareOutputFolder(const std::string& path);

// The callback object the options ask for, with one reference; null when they ask for none.
HRESULT CreateHostCallback(const CHostOptions& options, const CFrameSource& source, CHostCallback** ppCallback);
// The same for frames without a colour table.
HRESULT CreateHostCallback(const CHostOptions& options, const CDibPalette& palette, CHostCallback** ppCallback);
std::string DescribeCallback(const CHostOptions& options);
// Frames too large for the process's address space (a 32-bit tool reaches its
// end long before the size limit), said plainly.
std::string OutOfMemoryMessage(const CHostOptions& options);

// Runs the messages of this thread's windows (the callback's dispatcher
// window among them) until the thread ends.
void PumpUntilSignalled(HANDLE hThread);
void PumpPending();

// The warning about references the transform kept to the callback object.
void CheckCallbackReleased(const CHostCallback& callback);
