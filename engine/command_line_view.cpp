/*
 * Puts each message on one line and passes it on unless muted.
 */
#include "engine/command_line_view.h"

#include "engine/messages.h"

void CommandLineView::Tell(const std::string& text, bool)
{
  if (!muted_)
    say_(OneLine(text));
}
