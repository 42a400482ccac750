#include "cli/window_loader.h"

#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "panel/window_main.h"
#ifndef _WIN32
#include "devices/module_file.h"
#endif

int RunWindow(int argc, char* argv[])
{
#ifdef _WIN32
  return WindowMain(argc, argv);
#else
  std::string why, path;
  using Entry = const WindowModule* (*)();
  const auto entry = reinterpret_cast<Entry>(
      LoadModuleEntry(ModuleCandidates(QUORVOX_WINDOW_MODULE_FROM_BIN, QUORVOX_WINDOW_MODULE_NAME),
                      "Quorvox's window module", kWindowModuleEntry, why, &path));
  const WindowModule* module = entry ? entry() : nullptr;
  if (entry && (!module || module->version != kWindowModuleVersion))
    why = path + " is from another build of Quorvox";
  if (!why.empty()) {
    std::fprintf(stderr, "quorvox: the window cannot be opened: its module cannot be loaded: %s\n",
                 Printable(why).c_str());
    return kExitFailed;
  }
  return module->run(argc, argv);
#endif
}
