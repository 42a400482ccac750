/*
 * Finds the window module's entry, by LoadLibrary on Windows and by a list of candidate files
 * elsewhere, then checks its version and hands control to its run. The two LoadEntry versions
 * share one contract: a null entry comes with its reason in `why`, and RunWindow runs the module
 * only while `why` is empty.
 */
#include "cli/window_loader.h"

#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/window_module.h"
#ifdef _WIN32
#include <windows.h>

#include "cli/windows/console_win.h"
#else
#include "devices/module_file.h"
#endif

namespace {

using Entry = const WindowModule* (*)();

#ifdef _WIN32
// Beside the program; the Qt libraries it needs are found beside it too.
Entry LoadEntry(std::string& why, std::string& path, const ModuleSum*)
{
  wchar_t exe[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring dll(exe, n);
  // The + 1 keeps the separator: "C:\Q\quorvox.exe" becomes "C:\Q\".
  dll.erase(dll.find_last_of(L"\\/") + 1);
  dll += L"quorvox-window.dll";
  path = Utf8(dll);
  // The flag makes Windows look for the module's own libraries in the module's directory. The
  // module stays loaded, since the entry returned points into it.
  const HMODULE module = ::LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    why = path + ": Windows error " + std::to_string(::GetLastError());
    return nullptr;
  }
  const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(::GetProcAddress(module, kWindowModuleEntry)));
  if (!entry)
    why = path + " is from another build of Quorvox";
  return entry;
}
#else
Entry LoadEntry(std::string& why, std::string& path, const ModuleSum* built)
{
  return reinterpret_cast<Entry>(
      LoadModuleEntry(ModuleCandidates(QUORVOX_WINDOW_MODULE_FROM_BIN, QUORVOX_WINDOW_MODULE_NAME),
                      "Quorvox's window module", kWindowModuleEntry, why, &path, built));
}
#endif

}  // namespace

int RunWindow(const std::string& device, bool verbose, bool signals_panel, int argc, char* argv[],
              const ModuleSum* built)
{
  std::string why, path;
  const Entry entry = LoadEntry(why, path, built);
  const WindowModule* module = entry ? entry() : nullptr;
  // Guarded by `entry`, so that a reason LoadEntry gave is not overwritten. The version is
  // compared before run is touched.
  if (entry && (!module || module->version != kWindowModuleVersion))
    why = path + " is from another build of Quorvox";
  if (!why.empty()) {
    std::fprintf(stderr, "quorvox: the window cannot be opened: its module cannot be loaded: %s\n",
                 Printable(why).c_str());
    return kExitFailed;
  }
  // Kept in a local because the request carries bare pointers, which must hold until run returns.
  const std::string manual = HelpText();
  return module->run(WindowRequest{device.c_str(), verbose, signals_panel, manual.c_str(), argc, argv});
}
