#include "panel/signals/speaker_picture.h"

#include <QPainter>
#include <QToolButton>

#include <cmath>
#include <numbers>

// Qt takes the word for a macro; the signals' namespace needs it back.
#undef signals
#include "synth/signals/signal.h"
#include "synth/signals/speaker_check.h"

namespace {

// Where each speaker stands, as an angle clockwise from straight ahead in
// degrees (the usual surround placement), and how far out (1 is the circle).
struct Stand {
  double degrees;
  double radius;
};
constexpr Stand kStands[8] = {{-30, 1}, {30, 1}, {0, 1}, {15, 0.55}, {-150, 1}, {150, 1}, {-95, 1}, {95, 1}};

// The circle's radii across and along: widened into the room the form gives,
// so that the front three stand clear of each other.
QSizeF Radii(const QWidget& w)
{
  const double along = w.height() / 2.0 - 14;
  return {std::min(w.width() / 2.0 - 22, 1.5 * along), along};
}

}  // namespace

QString SpeakerPicture::SpeakerName(int index) { return QString::fromLatin1(signals::SpeakerName(index)); }

SpeakerPicture::SpeakerPicture(QWidget* parent) : QWidget(parent)
{
  setMinimumSize(220, 180);
  for (int i = 0; i < 8; ++i) {
    auto* b = new QToolButton(this);
    b->setCheckable(true);
    b->setChecked(true);
    b->setText(QString::fromLatin1(signals::kOutputNames[i]));
    b->setAccessibleName(SpeakerName(i));
    b->setToolTip(SpeakerName(i));
    b->setFocusPolicy(Qt::StrongFocus);
    connect(b, &QToolButton::toggled, this, &SpeakerPicture::Changed);
    speakers_[static_cast<std::size_t>(i)] = b;
  }
  setAccessibleName(QStringLiteral("Speakers"));
  SetOutputs(2);
}

void SpeakerPicture::SetOutputs(int outputs)
{
  outputs_ = outputs;
  for (int i = 0; i < 8; ++i)
    speakers_[static_cast<std::size_t>(i)]->setVisible(i < outputs);
  Place();
  update();
  emit Changed();
}

unsigned SpeakerPicture::On() const
{
  unsigned on = 0;
  for (int i = 0; i < outputs_; ++i)
    if (speakers_[static_cast<std::size_t>(i)]->isChecked())
      on |= 1u << i;
  return on;
}

void SpeakerPicture::SetOn(unsigned on)
{
  for (int i = 0; i < 8; ++i) {
    QToolButton* b = speakers_[static_cast<std::size_t>(i)];
    const bool blocked = b->blockSignals(true);
    b->setChecked(on & (1u << i));
    b->blockSignals(blocked);
  }
  emit Changed();
}

void SpeakerPicture::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  Place();
}

void SpeakerPicture::Place()
{
  const QPointF centre(width() / 2.0, height() / 2.0);
  const QSizeF r = Radii(*this);
  for (int i = 0; i < 8; ++i) {
    QToolButton* b = speakers_[static_cast<std::size_t>(i)];
    // A single output stands in front.
    const Stand s = outputs_ == 1 ? Stand{0, 1} : kStands[i];
    const double a = s.degrees * std::numbers::pi / 180;
    const QPointF at = centre + QPointF(std::sin(a) * r.width() * s.radius, -std::cos(a) * r.height() * s.radius);
    b->setGeometry(static_cast<int>(at.x()) - 20, static_cast<int>(at.y()) - 12, 40, 24);
  }
}

void SpeakerPicture::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(width() / 2.0, height() / 2.0);
  const QSizeF r = Radii(*this);
  p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
  p.drawEllipse(centre, r.width(), r.height());
  // The listener, facing up.
  p.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
  p.drawEllipse(centre, 9, 9);
  p.drawLine(centre + QPointF(-4, -8), centre + QPointF(0, -14));
  p.drawLine(centre + QPointF(4, -8), centre + QPointF(0, -14));
}
