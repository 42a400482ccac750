/*
 * Hands each unmuted message to `say_` on one line, warnings included.
 */
#include "engine/line_view.h"

#include "engine/messages.h"

void LineView::Tell(const std::string& text, bool)
{
  if (!muted_)
    say_(OneLine(text));
}
