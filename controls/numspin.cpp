#include "controls/numspin.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <charconv>
#include <cmath>
#include <string>

#include "synth/long_double_chars.h"

namespace {

QChar DecimalPoint()
{
  const QString dp = QLocale().decimalPoint();
  return dp.isEmpty() ? QLatin1Char('.') : dp.front();
}

}  // namespace

QString FormatNumSpin(long double value, QChar decimalPoint)
{
  if (!std::isfinite(value))
    return QString::number(double(value));
  const long double thousandths = std::round(std::fabs(value) * 1000.0L);
  const long double frac = std::fmod(thousandths, 1000.0L);
  const long double whole = (thousandths - frac) / 1000.0L;
  const int f = int(frac);
  QString s;
  if (value < 0 && thousandths != 0)
    s += QLatin1Char('-');
  s += QString::asprintf("%.0Lf", whole);
  s += decimalPoint;
  s += QString::asprintf("%02d", f / 10);
  if (f % 10 != 0)
    s += QChar(u'0' + f % 10);
  return s;
}

bool ParseNumSpin(const QString& text, QChar decimalPoint, long double& value)
{
  QString t = text.trimmed();
  t.replace(decimalPoint, QLatin1Char('.'));
  if (t.startsWith(QLatin1Char('+')))
    t.remove(0, 1);
  const std::string s = t.toStdString();
  if (s.empty() || s.front() == '+')
    return false;
  long double v = 0.0L;
  const auto [end, ec] = LongDoubleFromChars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

TAbNumSpin::TAbNumSpin(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), up_(new QToolButton(this)), down_(new QToolButton(this))
{
  // The text field takes the focus; the box itself is no tab stop of its own.
  setFocusProxy(edit_);
  // The designed box is narrow: give the text the edit's inner padding, so
  // four whole digits and three decimals fit.
  edit_->setTextMargins(-1, 0, -1, 0);
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::textEdited, this, &TAbNumSpin::TextEdited);
  connect(edit_, &QLineEdit::editingFinished, this, &TAbNumSpin::ShowValue);

  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(kRepeatDelayMs);
    b->setAutoRepeatInterval(kRepeatIntervalMs);
  }
  // pressed comes on the press and again on every repeat, clicked only later.
  connect(up_, &QToolButton::pressed, this, [this] { Step(+1); });
  connect(down_, &QToolButton::pressed, this, [this] { Step(-1); });
  ShowValue();
}

void TAbNumSpin::SetValue(long double value)
{
  value_ = value;
  ShowValue();
}

void TAbNumSpin::Step(int direction)
{
  value_ += direction * kStep;
  ShowValue();
}

void TAbNumSpin::ShowValue()
{
  edit_->setText(FormatNumSpin(value_, DecimalPoint()));
  // A value too long for the box shows its sign and leading digits; the
  // decimals are what may be cut. While typing the cursor stays where it is.
  if (!edit_->hasFocus())
    edit_->setCursorPosition(0);
}

void TAbNumSpin::TextEdited(const QString& text)
{
  long double v;
  if (ParseNumSpin(text, DecimalPoint(), v))
    value_ = v;
}

bool TAbNumSpin::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? +1 : -1);
      edit_->end(false);  // typing goes on after the stepped value
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TAbNumSpin::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  // Buttons stacked on the right, each half the height.
  const int bw = 15;
  const int h = height();
  edit_->setGeometry(0, 0, width() - bw, h);
  up_->setGeometry(width() - bw, 0, bw, h / 2);
  down_->setGeometry(width() - bw, h / 2, bw, h - h / 2);
}
