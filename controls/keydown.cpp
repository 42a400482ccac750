/*
 * An event filter turns each key press on the watched object into a virtual-key code and offers it
 * to the handler by reference. If the handler zeroes the code, the event stops there. Keys without
 * a code bypass the handler.
 */
#include "controls/keydown.h"

#include <QKeyEvent>

std::uint16_t VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
    return std::uint16_t(qtKey);  // Qt uses the upper-case ASCII codes too
  // Keypad digits have their own range: keypad 5 gives 0x60 + 5 = 0x65, the main-row 5 gives 0x35.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return modifiers & Qt::KeypadModifier ? std::uint16_t(0x60 + qtKey - Qt::Key_0) : std::uint16_t(qtKey);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    return std::uint16_t(0x70 + qtKey - Qt::Key_F1);
  switch (qtKey) {
  case Qt::Key_Backspace: return 0x08;
  case Qt::Key_Tab:
  case Qt::Key_Backtab: return 0x09;
  case Qt::Key_Clear: return 0x0C;
  case Qt::Key_Return:
  case Qt::Key_Enter: return 0x0D;
  case Qt::Key_Shift: return 0x10;
  case Qt::Key_Control: return 0x11;
  case Qt::Key_Alt: return 0x12;
  case Qt::Key_Pause: return 0x13;
  case Qt::Key_CapsLock: return 0x14;
  case Qt::Key_Escape: return 0x1B;
  case Qt::Key_Space: return 0x20;
  case Qt::Key_PageUp: return 0x21;
  case Qt::Key_PageDown: return 0x22;
  case Qt::Key_End: return 0x23;
  case Qt::Key_Home: return 0x24;
  case Qt::Key_Left: return 0x25;
  case Qt::Key_Up: return 0x26;
  case Qt::Key_Right: return 0x27;
  case Qt::Key_Down: return 0x28;
  case Qt::Key_Print: return 0x2C;
  case Qt::Key_Insert: return 0x2D;
  case Qt::Key_Delete: return 0x2E;
  case Qt::Key_Meta: return 0x5B;
  case Qt::Key_Menu: return 0x5D;
  case Qt::Key_Asterisk: return modifiers & Qt::KeypadModifier ? 0x6A : 0;
  case Qt::Key_Plus: return modifiers & Qt::KeypadModifier ? 0x6B : 0xBB;
  case Qt::Key_Equal: return 0xBB;
  case Qt::Key_Minus: return modifiers & Qt::KeypadModifier ? 0x6D : 0xBD;
  case Qt::Key_Period: return modifiers & Qt::KeypadModifier ? 0x6E : 0xBE;
  case Qt::Key_Slash: return modifiers & Qt::KeypadModifier ? 0x6F : 0xBF;
  case Qt::Key_NumLock: return 0x90;
  case Qt::Key_ScrollLock: return 0x91;
  case Qt::Key_Comma: return 0xBC;
  case Qt::Key_Semicolon: return 0xBA;
  case Qt::Key_QuoteLeft: return 0xC0;
  case Qt::Key_BracketLeft: return 0xDB;
  case Qt::Key_Backslash: return 0xDC;
  case Qt::Key_BracketRight: return 0xDD;
  case Qt::Key_Apostrophe: return 0xDE;
  // Symbols that Qt reports as keys of their own, such as the exclamation mark, end here.
  default: return 0;
  }
}

// The watched object becomes the parent, so the hook is deleted with it.
KeyDownHook::KeyDownHook(QObject* watched, Handler handler) : QObject(watched), handler_(std::move(handler))
{
  watched->installEventFilter(this);
}

bool KeyDownHook::eventFilter(QObject* /*watched*/, QEvent* event)
{
  if (event->type() != QEvent::KeyPress)
    return false;
  const auto* e = static_cast<QKeyEvent*>(event);
  std::uint16_t key = VirtualKeyCode(e->key(), e->modifiers());
  // Without this return a key that has no code would be swallowed below, where 0 means the handler
  // took it.
  if (key == 0)
    return false;
  // With the keypad bit removed, a handler can compare the shift state exactly, for keypad keys
  // too.
  handler_(key, e->modifiers() & ~Qt::KeypadModifier);
  return key == 0;
}
