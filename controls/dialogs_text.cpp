/*
 * Both kinds of message take the same path: unless muted, OneLine flattens the text and the sink
 * gets it, with nothing to mark a warning.
 */
#include "controls/dialogs_text.h"

std::string OneLine(const QString& text)
{
  const std::string in = text.toStdString();
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n')
      ++i;
    // A blank already written counts, so "a\n\nb" gives "a b".
    const bool blank_before = !out.empty() && out.back() == ' ';
    const bool blank_after = i + 1 < in.size() && in[i + 1] == ' ';
    if (!out.empty() && !blank_before && !blank_after)
      out += ' ';
  }
  while (!out.empty() && out.back() == ' ')
    out.pop_back();
  return out;
}

void TextDialogs::ShowMessage(const QString& text)
{
  if (!muted_)
    sink_(OneLine(text));
}

void TextDialogs::ShowWarning(const QString& text)
{
  if (!muted_)
    sink_(OneLine(text));
}
