// Modules the program loads when it needs them (the sound back-end, the
// window): where they stand, and a look at the file before it is mapped.
#pragma once

#include <string>
#include <vector>

#include "devices/module_sum.h"

// Where a module named `name` may stand: `from_bin` relative to the
// program's folder once installed, else beside the program (the build tree).
std::vector<std::string> ModuleCandidates(const char* from_bin, const char* name);

// Why the file at `path` must not be mapped, or "". `what` names the module
// in the reason ("Quorvox's sound module"). `built`, where given, is the sum
// recorded when the program was built: a file of that build must still have it.
std::string Unloadable(const std::string& path, const char* what, const ModuleSum* built = nullptr);

// The first of `candidates` that exists, checked and loaded, with its entry
// `entry` looked up: null with `why` set when none exists or it cannot be
// loaded. `path`, where given, names the file loaded; `built` as for
// Unloadable. The module is never unloaded.
void* LoadModuleEntry(const std::vector<std::string>& candidates, const char* what, const char* entry,
                      std::string& why, std::string* path = nullptr, const ModuleSum* built = nullptr);
