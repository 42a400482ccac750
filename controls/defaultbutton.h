// The window's default button: Enter or Return that no control of the window
// takes for itself presses it. A focused push button with auto-default set
// takes the key and presses itself, as the focused button does classically;
// the default button shows its frame whenever no other push button has the
// focus.
#pragma once

class QPushButton;
class QWidget;

void SetDefaultButton(QWidget* window, QPushButton* button);
