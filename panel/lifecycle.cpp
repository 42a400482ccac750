// Program start and exit: the window's creation sequence and every way of
// closing it.
#include "panel/fquorvox.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>

#include "controls/trackbar.h"
#include "panel/sample_path.h"

void TfQuorvox::FormCreate(QObject* /*Sender*/)
{
  // The dB scale between the level trackbars: a label every 5 steps, its
  // digits centred on the tick the style draws for that step.
  for (int i = 0; i <= 25; i += 5) {
    auto* label = new QLabel(GroupBox1);
    label->setText(QString::number(-i));
    const QFontMetrics metrics = label->fontMetrics();
    const QRect digits = metrics.tightBoundingRect(QStringLiteral("0123456789"));  // from the baseline
    const int digitsMiddle = metrics.ascent() + (digits.top() + digits.bottom() + 1) / 2;
    const int top = tkbLeftLevel->y() + tkbLeftLevel->TickOffset(i) - digitsMiddle;
    label->setGeometry(0, top, GroupBox1->width(), metrics.height());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    const QColor colour = i < 6 ? QColor(255, 0, 0) : i <= 10 ? QColor(255, 255, 0) : QColor(0, 128, 0);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->show();
  }

  // The levels, the selections, the generator and the first levels.
  model_->FormCreate();
}

void TfQuorvox::FormCloseQuery(QObject* /*Sender*/, bool& /*CanClose*/) { model_->FormCloseQuery(); }

void TfQuorvox::FormDestroy(QObject* /*Sender*/) { model_->FormDestroy(); }

void TfQuorvox::btnExitClick(QObject* /*Sender*/)
{
  if (path_->Waiting()) {
    exit_asked_ = true;  // closed once the order is taken
    return;
  }
  StopOutput();
  close();
}
