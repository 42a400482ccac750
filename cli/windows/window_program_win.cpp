/*
 * Starts the window program as a child with this program's arguments and standard handles, then
 * polls until it shows a window or ends. The other way round, UseParentConsole lets a program
 * without standard output or error write to its parent's console. The two share no state.
 */
#include "cli/windows/window_program_win.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/windows/console_win.h"

namespace {

// This program's command line without its own name, which CreateProcess
// reads to the first space, or between the first two quotes.
std::wstring Arguments()
{
  // What is returned keeps its leading blank, so it can follow the quoted program name directly:
  // "C:\Q\quorvox.com" --verbose, with the path in quotes, leaves " --verbose".
  const wchar_t* line = ::GetCommandLineW();
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"')
      ++line;
    if (*line)
      ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t')
      ++line;
  }
  return line;
}

std::wstring WindowProgramPath()
{
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit is cut and n equals the buffer's size, so only a smaller n is the
    // whole path. Otherwise the buffer doubles, from 260 to 520 and on.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t dot = path.find_last_of(L'.');
  const std::size_t slash = path.find_last_of(L"\\/");
  // Only a dot after the last separator starts an extension: in "C:\v1.2\quorvox" the dot is at 5
  // and the separator at 7, so nothing is cut.
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
    path.erase(dot);
  return path + L".exe";
}

// Whether the process has a visible window of its own (not one owned by
// another, as a dialog is).
bool ShowsAWindow(DWORD process)
{
  struct Search {
    DWORD process;
    bool found;
  } search{process, false};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        s->found = owner == s->process && ::IsWindowVisible(window) && !::GetWindow(window, GW_OWNER);
        // FALSE ends the enumeration at the first match; going on would let the next window
        // overwrite `found`.
        return !s->found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

int StartWindowProgram()
{
  // Buffered text goes out first, so that it stands before what the child writes to the same
  // handles.
  std::fflush(stdout);
  std::fflush(stderr);
  const std::wstring program = WindowProgramPath();
  // Not const: CreateProcessW may write into the command line it is given.
  std::wstring line = L"\"" + program + L"\"" + Arguments();
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  // Its messages (a --device that names no output, --verbose's notes) reach
  // this console, or wherever ours were redirected, also after we end.
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE* given[] = {&start.hStdInput, &start.hStdOutput, &start.hStdError};
  for (int i = 0; i < 3; ++i) {
    *given[i] = ::GetStdHandle(which[i]);
    // A child gets only handles marked inheritable, even with TRUE passed below; a null or invalid
    // one has nothing to mark.
    if (*given[i] && *given[i] != INVALID_HANDLE_VALUE)
      ::SetHandleInformation(*given[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &started)) {
    // Read at once, before another call can replace it.
    const DWORD error = ::GetLastError();
    std::fprintf(stderr, "quorvox: the window cannot be opened: %s cannot be started (Windows error %lu)\n",
                 Printable(Utf8(program)).c_str(), static_cast<unsigned long>(error));
    return kExitFailed;
  }
  ::CloseHandle(started.hThread);
  // Until its window shows; an error before that ends it.
  while (!ShowsAWindow(started.dwProcessId) && ::WaitForSingleObject(started.hProcess, 20) == WAIT_TIMEOUT) {
  }
  DWORD code = kExitDone;
  // A child still running has no exit status yet, so a shown window counts as done; one that ended
  // gives its own.
  if (::WaitForSingleObject(started.hProcess, 0) != WAIT_OBJECT_0 || !::GetExitCodeProcess(started.hProcess, &code))
    code = kExitDone;
  ::CloseHandle(started.hProcess);
  return static_cast<int>(code);
}

void UseParentConsole()
{
  if (::_get_osfhandle(1) != -1 && ::_get_osfhandle(2) != -1)
    return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS))
    return;
  const DWORD which[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 1; fd <= 2; ++fd) {
    // A descriptor that was redirected keeps its target; each is looked at by itself.
    if (::_get_osfhandle(fd) != -1)
      continue;
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    // The descriptor takes over the console handle, so closing the descriptor closes the handle
    // too.
    const int opened = console == INVALID_HANDLE_VALUE
                           ? -1
                           : ::_open_osfhandle(reinterpret_cast<intptr_t>(console), _O_WRONLY | _O_BINARY);
    if (opened < 0)
      continue;
    ::_dup2(opened, fd);
    ::_close(opened);
    ::SetStdHandle(which[fd - 1], reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
  }
}
