// The status line of a play on a terminal: drawn over itself, and cut to
// the terminal's width as it is at each draw, so that it stays one row
// however narrow the terminal is or is made while it plays.
#pragma once

#include <cstdio>
#include <string>

class StatusLineOut {
public:
  // Null: nothing is drawn.
  explicit StatusLineOut(std::FILE* out) : out_(out) {}
  void Draw(const std::string& line);
  // Ends the row drawn, if any, so that what follows starts a row of its own.
  void End();

private:
  std::FILE* out_;
  std::size_t drawn_ = 0;  // columns of the row drawn last
  bool shown_ = false;
};

// The first characters of UTF-8 `text` that fill at most `columns` columns,
// a character to a column.
std::string CutToColumns(const std::string& text, std::size_t columns);
