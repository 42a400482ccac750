/*
 * Both kinds of box reach the sink as one line, with nothing to tell a warning apart.
 */
#include "controls/dialogs_text.h"

#include "synth/numtext.h"

// The string_view selects the other overload.
std::string OneLine(const QString& text) { return OneLine(std::string_view(text.toStdString())); }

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
