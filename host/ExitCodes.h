#pragma once
// mfhost's exit codes. They stay clear of what a process that crashes ends
// with under Wine: 3 (an abort, GLib's among them), 5 (an access fault),
// the low byte of other exception codes, and 128 and above (a signal).

enum ExitCode
{
    kExitSuccess = 0,
    kExitFailure = 1,       // message on stderr
    kExitUsage = 2,         // a bad command line
    kExitFramesDiffer = 10, // with no callback bound, output frames differ from their input
    kExitFramesLost = 11,   // frames the transform passed on never reached the sink
};
