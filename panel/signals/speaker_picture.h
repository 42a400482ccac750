// The output channels as a picture of the speakers around a listener: one
// button a speaker, pressed while it carries the signal. 1 to 8 outputs in
// the order FL FR FC LFE BL BR SL SR; the outputs beyond the count are hidden.
#pragma once

#include <QWidget>

#include <array>

class QToolButton;

class SpeakerPicture : public QWidget {
  Q_OBJECT

public:
  explicit SpeakerPicture(QWidget* parent = nullptr);

  void SetOutputs(int outputs);
  int Outputs() const { return outputs_; }
  // Bit i: output i carries the signal.
  unsigned On() const;
  void SetOn(unsigned on);
  QToolButton* Speaker(int index) const { return speakers_[static_cast<std::size_t>(index)]; }

  // "Front left" and so on, as a screen reader says them.
  static QString SpeakerName(int index);

Q_SIGNALS:
  void Changed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Place();
  std::array<QToolButton*, 8> speakers_{};
  int outputs_ = 2;
};
