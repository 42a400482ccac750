// A slider with the trackbar's integer Min, Max, Position, LineSize, PageSize
// and tick Frequency. Vertical ones have Min at the top; Up, Left and Page Up
// move toward Min in either orientation. Change is raised before a setter returns, and only when the
// position really moves (clamping by SetMin or SetMax included).
#pragma once

#include <QSlider>

#include <functional>

class TTrackBar : public QSlider {
  Q_OBJECT

public:
  explicit TTrackBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  int Position() const { return value(); }
  void SetPosition(int position) { setValue(position); }
  int Min() const { return minimum(); }
  void SetMin(int min) { setMinimum(min); }  // a Min above Max raises Max too
  int Max() const { return maximum(); }
  void SetMax(int max) { setMaximum(max); }  // a Max below Min lowers Min too
  int LineSize() const { return singleStep(); }
  void SetLineSize(int size) { setSingleStep(size); }
  int PageSize() const { return pageStep(); }
  void SetPageSize(int size) { setPageStep(size); }
  int Frequency() const { return tickInterval(); }
  void SetFrequency(int frequency) { setTickInterval(frequency); }
  // Tick side: QSlider::setTickPosition (TicksLeft, TicksRight, NoTicks).
  // Where the style draws a position's tick (and the thumb's centre): y of a
  // vertical bar, x of a horizontal one, in the bar's coordinates.
  int TickOffset(int position) const;

  // What a screen reader hears as the value: by default the position.
  void SetValueText(std::function<QString()> text) { value_text_ = std::move(text); }
  QString ValueText() const { return value_text_ ? value_text_() : QString::number(value()); }

signals:
  void Change();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<QString()> value_text_;
};
