#pragma once
// The benchmarks of the streams group, one file each.

class BenchOwnerThread;
struct FrameSize;

// N transforms at once on their own streaming threads, against N floors.
void RunStreamingThreads(const FrameSize& size, BenchOwnerThread& owner);
// N streams handing their frames to one owning thread.
void RunOwningThread(const FrameSize& size);
