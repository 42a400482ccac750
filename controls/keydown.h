// Key-down events in the classic form: a 16-bit virtual-key code and the
// shift state, seen before the widget handles the key.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

// The virtual-key code of a Qt key: letters as upper-case ASCII, digits as
// ASCII, Page Up 33, Page Down 34 and so on; 0 for a key without one.
std::uint16_t VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

// Calls the handler for every key pressed on the watched widget (auto-repeats
// included). The key goes on to the widget unless the handler sets it to 0.
class KeyDownHook : public QObject {
  Q_OBJECT

public:
  using Handler = std::function<void(std::uint16_t& key, Qt::KeyboardModifiers shift)>;
  KeyDownHook(QObject* watched, Handler handler);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Handler handler_;
};
