// The two kinds of box the program shows: a plain message (no icon, one OK
// button) and a warning (warning icon, one OK button). Both are modal,
// titled with the application's name and centred on the screen.
#pragma once

#include <QString>

class Dialogs {
public:
  virtual ~Dialogs() = default;
  virtual void ShowMessage(const QString& text) = 0;
  virtual void ShowWarning(const QString& text) = 0;
};

// Real boxes on the screen.
class QtDialogs final : public Dialogs {
public:
  void ShowMessage(const QString& text) override;
  void ShowWarning(const QString& text) override;
};
