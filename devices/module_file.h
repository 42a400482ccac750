// Modules the program loads when it needs them (the sound back-end, the
// window): where they stand, and a look at the file before it is mapped.
#pragma once

#include <string>
#include <vector>

// Where a module named `name` may stand: `from_bin` relative to the
// program's folder once installed, else beside the program (the build tree).
std::vector<std::string> ModuleCandidates(const char* from_bin, const char* name);

// Why the file at `path` must not be mapped, or "". `what` names the module
// in the reason ("Quorvox's sound module").
std::string Unloadable(const std::string& path, const char* what);

// The first of `candidates` that exists, checked and loaded, with its entry
// `entry` looked up: null with `why` set when none exists or it cannot be
// loaded. `path`, where given, names the file loaded. The module is never
// unloaded.
void* LoadModuleEntry(const std::vector<std::string>& candidates, const char* what, const char* entry,
                      std::string& why, std::string* path = nullptr);
