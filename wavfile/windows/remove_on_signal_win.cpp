#include "wavfile/remove_on_signal.h"

#include <windows.h>

namespace {

wchar_t g_path[32768] = {};  // the handler runs on a thread of the system's

BOOL WINAPI Handle(DWORD)
{
  if (g_path[0])
    ::DeleteFileW(g_path);
  return FALSE;  // the next handler, in the end the system's, ends the process
}

}  // namespace

struct RemoveOnSignal::Saved {};

RemoveOnSignal::RemoveOnSignal(const std::string& path)
{
  if (path.empty())
    return;
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, g_path, static_cast<int>(std::size(g_path)));
  if (n <= 0)
    return;
  if (::SetConsoleCtrlHandler(Handle, TRUE))
    saved_ = std::make_unique<Saved>();
}

RemoveOnSignal::~RemoveOnSignal()
{
  if (saved_)
    ::SetConsoleCtrlHandler(Handle, FALSE);
  g_path[0] = L'\0';
}
