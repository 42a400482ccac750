#include "cli/windows/console_win.h"

#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>

std::string Utf8(const std::wstring& w)
{
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
  s.resize(s.size() - 1);
  return s;
}

std::vector<std::string> Utf8Arguments()
{
  std::vector<std::string> args;
  int count = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!argv)
    return args;
  for (int i = 1; i < count; ++i)
    args.push_back(Utf8(argv[i]));
  ::LocalFree(argv);
  return args;
}

void OpenStandardHandles()
{
  for (int fd = 0; fd <= 2; ++fd)
    if (::_get_osfhandle(fd) == -1 && ::_open("NUL", _O_RDWR | _O_BINARY) < 0)
      std::_Exit(1);  // as the POSIX build
  // Lines end in "\n" alone, as on other systems: the same bytes in a pipe
  // or a file, and a console starts a new line for it all the same.
  ::_setmode(1, _O_BINARY);
  ::_setmode(2, _O_BINARY);
  // The console is shared with the shell that started us: its code page
  // goes back as it was when we end.
  static UINT shell_code_page = ::GetConsoleOutputCP();
  if (shell_code_page != 0 && shell_code_page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
    std::atexit([] { ::SetConsoleOutputCP(shell_code_page); });
}

bool IsConsole(int fd)
{
  const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}
