#include "controls/label.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include "controls/accessible.h"

TLabel::TLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Labels are decoration only: clicks reach whatever lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  InstallAccessibleControls();
}

TLabel::~TLabel()
{
  if (announce_timer_)
    QAccessible::removeActivationObserver(this);
}

void TLabel::SetReading(const QString& name, int interval_ms)
{
  reading_name_ = name;
  if (interval_ms <= 0)
    return;  // the label's own change notice announces every text
  // A label with an accessible name of its own stays quiet when its text
  // changes; the timer announces instead, at its pace.
  setAccessibleName(name);
  announce_timer_ = new QTimer(this);
  announce_timer_->setInterval(interval_ms);
  connect(announce_timer_, &QTimer::timeout, this, &TLabel::AnnounceIfChanged);
  QAccessible::installActivationObserver(this);
  PaceAnnouncements();
}

void TLabel::PaceAnnouncements()
{
  if (!announce_timer_)
    return;
  if (isVisible() && QAccessible::isActive()) {
    if (!announce_timer_->isActive()) {
      AnnounceIfChanged();
      announce_timer_->start();
    }
  } else {
    announce_timer_->stop();
  }
}

void TLabel::accessibilityActiveChanged(bool /*active*/)
{
  PaceAnnouncements();
}

QString TLabel::SpokenText() const
{
  const QString shown = ShownText().simplified();
  if (reading_name_.isEmpty() || shown.isEmpty())
    return reading_name_.isEmpty() ? shown : reading_name_;
  return reading_name_ + QStringLiteral(": ") + shown;
}

void TLabel::AnnounceIfChanged()
{
  const QString spoken = SpokenText();
  if (spoken == announced_)
    return;
  announced_ = spoken;
  QAccessibleEvent event(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void TLabel::showEvent(QShowEvent* event)
{
  QLabel::showEvent(event);
  PaceAnnouncements();
}

void TLabel::hideEvent(QHideEvent* event)
{
  QLabel::hideEvent(event);
  PaceAnnouncements();
}

void TLabel::SetAutoSize(bool autoSize)
{
  auto_size_ = autoSize;
  update();
}

void TLabel::SetTransparent(bool transparent)
{
  transparent_ = transparent;
  update();
}

void TLabel::SetColor(const QColor& color)
{
  color_ = color;
  transparent_ = false;
  update();
}

void TLabel::SetFontColor(const QColor& color)
{
  QPalette p = palette();
  // Disabled text keeps the style's grey.
  p.setColor(QPalette::Active, QPalette::WindowText, color);
  p.setColor(QPalette::Inactive, QPalette::WindowText, color);
  setPalette(p);
}

QString TLabel::ShownText() const
{
  QString t = text();
  t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

int TLabel::DrawFlags() const
{
  return int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextExpandTabs;
}

QRect TLabel::TextRect() const
{
  return fontMetrics().boundingRect(contentsRect(), DrawFlags(), ShownText());
}

void TLabel::paintEvent(QPaintEvent* /*event*/)
{
  QPainter p(this);
  if (!transparent_)
    p.fillRect(auto_size_ ? TextRect() : rect(), color_);
  // A label draws by its own state, not its container's: a reading inside a
  // disabled group box stays readable, as classic static text does.
  const bool enabled = !testAttribute(Qt::WA_ForceDisabled);
  QPalette pal = palette();
  pal.setCurrentColorGroup(enabled ? (isActiveWindow() ? QPalette::Active : QPalette::Inactive) : QPalette::Disabled);
  style()->drawItemText(&p, contentsRect(), DrawFlags(), pal, enabled, ShownText(), QPalette::WindowText);
}
