// A numeric edit with up and down spin buttons holding a real value with no
// limits. It shows "#0.00#" (two or three decimals, rounded half away from
// zero); typed text sets the value whenever it reads as a number. Each step
// adds or subtracts 0.01 as single precision holds it, widened to extended,
// to the held value, never to the shown text, so no drift builds up. A held
// button steps at once, again after 500 ms, then every 100 ms.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class TAbNumSpin : public QWidget {
  Q_OBJECT

public:
  static constexpr long double kStep = 0.01f;
  static constexpr int kRepeatDelayMs = 500;
  static constexpr int kRepeatIntervalMs = 100;

  explicit TAbNumSpin(QWidget* parent = nullptr);

  long double Value() const { return value_; }
  void SetValue(long double value);

  QLineEdit* Edit() const { return edit_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Step(int direction);
  void ShowValue();
  void TextEdited(const QString& text);

  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
  long double value_ = 0.0L;
};

// "#0.00#" with the given decimal point.
QString FormatNumSpin(long double value, QChar decimalPoint);
// True, with the value, when the whole text is a finite number written with
// either "." or the given decimal point.
bool ParseNumSpin(const QString& text, QChar decimalPoint, long double& value);
