// The window's menu bar: File (Save sound as..., Quit), Signals (the Signals
// panel), Help (the manual, the keys, About). It stands above the classic
// panel: the panel moves down by the bar's height and the window grows by as
// much, so nothing inside the panel moves.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QMenuBar;
class SignalsPanel;
class TfQuorvox;
class WaveOut;

// The Signals panel plays on `device`, a device of its own (it drives it
// from its own thread), at `own_rate` where it plays at the output's own
// rate (engine/signal_player.h); `presets` is its folder of presets.
// Help > Manual shows `manual`.
QMenuBar* AddMenuBar(TfQuorvox& window, WaveOut& device, const std::string& presets, std::string manual = {},
                     std::function<unsigned()> own_rate = {});
// The window's Signals panel, made on first call and shown.
SignalsPanel* OpenSignalsPanel(TfQuorvox& window);

// The texts of Help's boxes.
QString ShortcutsText();
QString AboutText();
