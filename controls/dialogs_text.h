// Message boxes as lines of text, for a run without a screen: each message
// becomes one line, its line breaks turned into blanks, handed to a sink.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "controls/dialogs.h"

class TextDialogs final : public Dialogs {
public:
  using Sink = std::function<void(const std::string& line)>;
  explicit TextDialogs(Sink sink) : sink_(std::move(sink)) {}

  void ShowMessage(const QString& text) override;
  void ShowWarning(const QString& text) override;
  // While muted, messages are dropped: after a failure already told.
  void SetMuted(bool muted) { muted_ = muted; }

private:
  Sink sink_;
  bool muted_ = false;
};

// The text on one line: each \r\n, \r or \n becomes one blank (none where a
// blank is beside it already), and trailing blanks go.
std::string OneLine(const QString& text);
