// A panel painted with a left-to-right gradient between two colours
// (silver to cream unless set otherwise). Purely decorative: the mouse goes
// through it.
#pragma once

#include <QColor>
#include <QWidget>

class TAbGradient : public QWidget {
  Q_OBJECT

public:
  explicit TAbGradient(QWidget* parent = nullptr);

  QColor BeginColor() const { return begin_; }
  QColor EndColor() const { return end_; }
  void SetColors(const QColor& begin, const QColor& end);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor begin_{192, 192, 192};  // clSilver
  QColor end_{255, 251, 240};    // clCream
};
