// The Signals panel: a window of its own where a person picks one of the
// measurement signals, its settings, level and speakers, plays it with a
// live picture, keeps it as a preset and saves it as a file. A view: the
// settings are read and judged by the reader of signal settings
// (engine/signal_settings.h), the sound is the signals' own render, played
// by the signal player (engine/signal_player.h).
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "panel/signals/scope_ring.h"

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class ScopeView;
class SpeakerCheckView;
class SignalPlayer;
class SpeakerPicture;
class WaveOut;

class SignalsPanel : public QWidget {
  Q_OBJECT

public:
  // `presets` is the folder the presets live in; `own_rate` the output's
  // own rate, for a play at it (without, "The output's own" is 44100 Hz).
  SignalsPanel(WaveOut& device, std::string presets, QWidget* parent = nullptr, std::function<unsigned()> own_rate = {});
  ~SignalsPanel() override;

  // The settings as the controls stand, as name and value pairs of the
  // command line (--name value).
  std::vector<std::pair<std::string, std::string>> Settings() const;
  // Sets the controls; false with the message shown when the settings make no signal.
  bool ShowSettings(const std::vector<std::pair<std::string, std::string>>& settings);

  // Start, Stop, Save sound as... (asks for the file), presets.
  void StartOrStop();
  bool SaveSoundAs(const QString& path);  // the settings rendered to a .wav or .flac file
  void AskAndSaveSound();
  bool SavePreset(const QString& name);
  bool LoadPreset(const QString& name);
  bool DeletePreset(const QString& name);

  // The guided speaker check of the outputs chosen, at the rate and level chosen.
  SpeakerCheckView* OpenSpeakerCheck();

  bool Playing() const;
  QString Message() const;
  // Fades out what plays, the speaker check's steps too.
  void StopSound();

  // Controls, for keyboard and screen reader tests.
  QComboBox* signal = nullptr;
  QDoubleSpinBox* level = nullptr;
  QDoubleSpinBox* fade = nullptr;
  QLineEdit* seconds = nullptr;
  QComboBox* outputs = nullptr;
  SpeakerPicture* speakers = nullptr;
  QComboBox* rate = nullptr;
  QComboBox* format = nullptr;
  QPushButton* start = nullptr;
  QPushButton* save = nullptr;
  QPushButton* check = nullptr;
  QComboBox* preset = nullptr;
  QPushButton* savePreset = nullptr;
  QPushButton* loadPreset = nullptr;
  QPushButton* deletePreset = nullptr;
  QLabel* readout = nullptr;
  QLabel* message = nullptr;
  ScopeView* scope = nullptr;
  std::map<std::string, QLineEdit*> fields;  // the settings only some signals take, by name

Q_SIGNALS:
  void PlayingChanged(bool playing);
  // The panel or its speaker check has begun a sound (not a refused one).
  void Sounding();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void ShowFields();
  void Say(const QString& text);
  void ShowEnded(const QString& why);
  void ListPresets();

  std::string presets_;
  ScopeRing scope_;
  std::unique_ptr<SignalPlayer> player_;
  WaveOut& device_;
  std::function<unsigned()> own_rate_;
  SpeakerCheckView* check_ = nullptr;
  QFormLayout* form_ = nullptr;
};
