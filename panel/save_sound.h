// Save sound as...: a render to a .wav or .flac file from the window. The
// render runs on a thread of its own while a progress box shows how far it
// is and can cancel it; the window goes on meanwhile, and the file appears
// only when whole.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/render_output.h"

class QWidget;
class TfQuorvox;

// How a render ended, its last line, and whether Cancel (or the program's
// end) stopped it.
struct SaveResult {
  RenderEnd end = RenderEnd::written;
  QString said;
  bool cancelled = false;
};

// Runs `render` with a progress box over `parent` until it ends; it tells
// `output.going` how far it is, which Cancel makes false.
SaveResult RenderWithProgress(QWidget* parent, const QString& path,
                              const std::function<RenderEnd(const RenderOutput& output)>& render);

// Asks for the file to save to; empty when the person cancels. The
// extension of the type chosen is added where the name has none of ours.
QString AskSoundFile(QWidget* parent);

// The classic panel's sound as its controls stand, for `seconds` (none: a
// slow sweep whole), its white noise from `seed`, to a .wav or .flac file:
// as `quorvox --render` writes it for the same settings (a .flac holds the
// same samples). Empty when saved or cancelled, else one line why not.
QString SaveClassicSound(TfQuorvox& window, const QString& path, std::optional<double> seconds,
                         std::uint64_t seed);
// Asks for the length and the file, saves, and says in a box what failed.
void AskAndSaveClassicSound(TfQuorvox& window);
