// Opens the window by loading its module (panel/window_main.h) when it is
// asked for, so that a render, a play or a listing never loads Qt.
#pragma once

// Runs the window's program with the command line as given; returns its
// exit code, or kExitFailed (its one line said why) when the module cannot
// be loaded.
int RunWindow(int argc, char* argv[]);
