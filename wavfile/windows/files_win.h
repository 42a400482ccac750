// What the Windows files share: UTF-8 paths made wide, the system's errors
// worded as the C library words them, a hidden temporary beside a name, and
// giving that temporary the name. Internal to wavfile/.
#pragma once

#include <windows.h>

#include <string>

namespace winfiles {

std::wstring Wide(const std::string& utf8);
// The system's error as the C library words it, so that messages read as
// they do on other systems.
std::string Reason(DWORD error);
// Splits after the last separator ("\" or "/"), or after a bare drive ("C:name").
void Split(const std::string& path, std::string& dir, std::string& name);
// A new hidden file beside `name` in `dir`, open for reading and writing,
// or INVALID_HANDLE_VALUE with `error` set.
HANDLE CreateHidden(const std::string& dir, const std::string& name, std::string& temp_path, DWORD& error);
// Gives the closed temporary the target's name, replacing what it held and
// keeping its attributes and security; 0 or the system's error.
DWORD ReplaceWith(const std::string& temp_path, const std::string& target);

}  // namespace winfiles
