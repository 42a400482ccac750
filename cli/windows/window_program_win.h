// Windows ships Quorvox as two programs from the same sources: quorvox.exe,
// a window program that Windows starts with no console (the Start menu,
// Explorer, a shortcut), and quorvox.com, its console companion, which a
// console runs for `quorvox` (it tries .com before .exe), so that a render,
// a play or a listing has the console's output, exit status and Ctrl+C.
#pragma once

// The console program's window: starts the window program beside it with the
// same arguments and this console's standard handles, and returns once its
// window shows (0), or with its exit status if it ended first (a --device
// that names no output, say, after its one line).
int StartWindowProgram();

// The window program asked for a command rather than the window: with no
// standard handles of its own (a console started it without redirecting
// them), it writes to that console, as far as Windows lets a window program.
void UseParentConsole();
