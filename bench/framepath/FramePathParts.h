#pragma once
// The benchmarks of the framepath group, one file each, in the order the
// group runs them.

class BenchOwnerThread;
class CFramePathPeer;
struct FrameSize;

// The copy routine alone: memcpy against non-temporal stores.
void RunCopyRoutine();
// The host's copy inside the transform forced to each way.
void RunHostCopyChoice(BenchOwnerThread& owner);
// The platform's 2-D buffers against memory buffers of the same types.
void RunHostLayouts(BenchOwnerThread& owner);
// The fixed cost of a frame with the caches swept before each step.
void RunColdFixedCost(BenchOwnerThread& owner);
// The frame without a callback against the same platform calls by hand.
void RunPlatformShare();
// What provided samples keep in memory as downstream holds more or fewer.
void RunPoolMemory();
// Every mode of one size against its floor, and the peer if given.
void RunModeRows(const FrameSize& size, BenchOwnerThread& owner, CFramePathPeer* pPeer);
