#include "platform/label.h"

#include <QPainter>
#include <QStyle>

TLabel::TLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Labels are decoration only: clicks reach whatever lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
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
