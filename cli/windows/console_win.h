// What a Windows console program needs that the C library does not give:
// the command line in UTF-8, standard handles that may be missing, and
// telling a console from a file or the NUL device.
#pragma once

#include <string>
#include <vector>

// A text of Windows' own calls in UTF-8.
std::string Utf8(const std::wstring& text);

// The arguments after the program's name, in UTF-8 whatever the code page.
std::vector<std::string> Utf8Arguments();

// Descriptors 0, 1 and 2 left without a handle (started with none) get the
// NUL device, so that the next file opened does not take their place;
// standard output and error write lines as they are ("\n", UTF-8).
void OpenStandardHandles();

// Whether a descriptor is a console (NUL is a character device too, which
// isatty cannot tell apart).
bool IsConsole(int fd);
