#include "cli/status_line.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace {

// The terminal's width now, or 0 where it does not say.
std::size_t Columns(std::FILE* out)
{
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(out)));
  if (::GetConsoleScreenBufferInfo(handle, &info))
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
  return 0;
#else
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0)
    return size.ws_col;
  return 0;
#endif
}

bool Continues(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t ColumnsOf(const std::string& text)
{
  std::size_t n = 0;
  for (const unsigned char c : text)
    n += Continues(c) ? 0 : 1;
  return n;
}

}  // namespace

std::string CutToColumns(const std::string& text, std::size_t columns)
{
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Continues(static_cast<unsigned char>(text[i])))
      continue;
    if (n == columns)
      return text.substr(0, i);
    ++n;
  }
  return text;
}

void StatusLineOut::Draw(const std::string& line)
{
  if (!out_)
    return;
  // The last column stays free: a row written to its end wraps at once on
  // some terminals, and the next "\r" would start below it. Where the
  // terminal's width is unknown, as on a line printer, nothing is cut.
  const std::size_t width = Columns(out_);
  std::string text = width > 1 ? CutToColumns(line, width - 1) : line;
  const std::size_t columns = ColumnsOf(text);
  // Spaces over what remains of the longer row before it, within the width.
  std::size_t clear = drawn_;
  if (width > 1)
    clear = std::min(clear, width - 1);
  if (columns < clear)
    text.append(clear - columns, ' ');
  drawn_ = columns;
  std::fprintf(out_, "\r%s", text.c_str());
  std::fflush(out_);
  shown_ = true;
}

void StatusLineOut::End()
{
  if (shown_)
    std::fputc('\n', out_);
  shown_ = false;
  drawn_ = 0;
}
