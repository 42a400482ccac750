// The guided speaker check's window: plays each step of the plan
// (synth/signals/speaker_check.h), shows and announces which speaker should
// sound, asks, and ends with a summary to copy or save.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>


class QLabel;
class QPlainTextEdit;
class QPushButton;
class SignalPlayer;
class WaveOut;
struct SpeakerCheckState;

class SpeakerCheckView : public QWidget {
  Q_OBJECT

public:
  // `own_rate`: the output's own rate, for a check at it.
  SpeakerCheckView(WaveOut& device, std::function<unsigned()> own_rate = {}, QWidget* parent = nullptr);
  ~SpeakerCheckView() override;

  // Starts the check of `outputs` speakers at the panel's rate (0: the
  // output's own) and level.
  void Begin(int outputs, int rate, double dbfs);

  // The answers, as the buttons give them.
  void AnswerThere(bool there);
  void AnswerFuller(int which);  // 0: A (in phase), 1: B (inverted), 2: the same
  void PlayAgain();

  bool Playing() const;
  bool Asking() const;  // a step has played and waits for its answer
  int Step() const;     // index in the plan, the plan's size once done
  int Steps() const;
  QString Summary() const;
  bool SaveSummary(const QString& path);

  QLabel* announce = nullptr;
  QLabel* question = nullptr;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  QPushButton* a = nullptr;
  QPushButton* b = nullptr;
  QPushButton* same = nullptr;
  QPushButton* again = nullptr;
  QPlainTextEdit* summary = nullptr;
  QPushButton* copy = nullptr;
  QPushButton* save = nullptr;

Q_SIGNALS:
  void Sounding();  // a step has begun to play

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void PlayStep();
  void StepEnded(const QString& why);
  void ShowAnswers();
  void Next();
  void Announce(QLabel* label, const QString& text);

  std::unique_ptr<SignalPlayer> player_;
  std::unique_ptr<SpeakerCheckState> state_;
  std::function<unsigned()> own_rate_;
};
