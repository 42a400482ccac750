// The program's exit codes, the window's included.
#pragma once

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;       // the file could not be written
constexpr int kExitBadInput = 2;     // the command line, or a setting the window refuses
constexpr int kExitInterrupted = 3;  // a play whose sound broke off: the device ran dry or went away
