// Range, sweep mode and speed selections, and the frequency edits.
#include "panel/fquorvox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "controls/dialogs.h"
#include "controls/radiogroup.h"
#include "controls/trackbar.h"
#include "engine/messages.h"
#include "engine/rules.h"

namespace {

// One frequency range choice: the caption it is matched by, the generator's value for it, its
// limits in Hz and the short name shown in lblFnow.
struct RangeItem {
  const char* text;
  ranges range;
  int fMin;
  int fMax;
  const char* name;
};

// In the order the items are compared.
constexpr RangeItem kRanges[] = {
    {"Wide  (20Hz .. 20KHz)", ranges::wide, 20, 20000, "wide"},
    {"HF  (1KHz .. 15KHz)", ranges::hf, 1000, 15000, "hf"},
    {"Speech  (300Hz .. 3KHz)", ranges::mf, 300, 3000, "mf"},
    {"LF  (50Hz .. 1KHz)", ranges::lf, 50, 1000, "lf"},
};

struct SpeedItem {
  const char* text;
  speeds speed;
};

// Looked up by the exact caption, so a caption changed in the radio group must change here too.
// Two captions share speeds::white, and only the text tells them apart.
constexpr SpeedItem kSpeeds[] = {
    {"Slow", speeds::slow},
    {"Manual", speeds::manual},
    {"Fast (stepped)", speeds::fast_stepped},
    {"Fast (smooth)", speeds::fast_smooth},
    {"No sweep", speeds::no_sweep},
    {"White noise", speeds::white},
    {"Pink noise", speeds::white},
};

}  // namespace

void TfQuorvox::gbFrequencyRangeClick(QObject* /*Sender*/)
{
  const QString item = gbFrequencyRange->ItemText();
  const RangeItem* chosen = nullptr;
  // No early exit is needed: the captions all differ, so at most one entry matches. Without a
  // match chosen stays null, and the edits and lblFnow keep their text.
  for (const RangeItem& r : kRanges)
    if (item == QLatin1String(r.text))
      chosen = &r;
  if (chosen) {
    edtF1->setText(QString::number(chosen->fMin));
    edtF2->setText(QString::number(chosen->fMax));
    lblFnow->setText(QLatin1String(chosen->name));
  }
  // The lambda holds a pointer into kRanges, which lives as long as the program, so it stays valid
  // whenever the order runs. With no match the range and limits are kept, but RestartIfRunning is
  // still called.
  Command([chosen](Generator& g) {
    if (chosen) {
      g.range = chosen->range;
      g.f_min = chosen->fMin;
      g.f_max = chosen->fMax;
    }
    g.RestartIfRunning();
  });
}

void TfQuorvox::grpSweepModeClick(QObject* /*Sender*/)
{
  const QString item = grpSweepMode->ItemText();
  const bool linear = item == QLatin1String("Linear");
  const bool log = item == QLatin1String("Log");
  lblFnow->setText(item.toLower());
  // An item that is neither caption leaves log_lin as it was.
  Command([linear, log](Generator& g) {
    if (linear)
      g.log_lin = modes::linear;
    else if (log)
      g.log_lin = modes::logarithmic;
    g.RestartIfRunning();
  });
}

void TfQuorvox::grpSweepSpeedClick(QObject* /*Sender*/)
{
  const QString item = grpSweepSpeed->ItemText();
  // Starts from the speed last shown, so an unknown caption keeps that speed while the rest of the
  // handler still runs.
  speeds speed = shown_speed_;
  for (const SpeedItem& s : kSpeeds) {
    if (item != QLatin1String(s.text))
      continue;
    speed = s.speed;
    if (item == QLatin1String("Pink noise"))
      platform_.dialogs.ShowMessage(QString::fromStdString(PinkNotSupportedText()));
    break;
  }
  shown_speed_ = speed;
  Command([speed](Generator& g) { g.speed = speed; });

  const SpeedControls offered = ControlsFor(speed);
  edtF1->setVisible(offered.f1);
  edtF2->setVisible(offered.f2);
  chkOctaveMarker->setEnabled(offered.markers);
  lblLastMarker->setEnabled(offered.markers);
  lblFLeft->setText(edtF1->text());
  lblFRight->setText(edtF1->text());

  const bool manual = offered.manual;
  if (manual) {
    // The left bar must come first, since the right one copies the maximum just given to it. With
    // slow_sweep_chunks at 500, both run from 1 to 500 with a line step of 1 and a page step of
    // 10.
    for (TTrackBar* t : {tkbLeftFrequency, tkbRightFrequency}) {
      t->SetMax(t == tkbLeftFrequency ? generator_->slow_sweep_chunks : tkbLeftFrequency->Max());
      t->SetMin(1);
      t->SetLineSize(1);
      t->SetPageSize(10 * t->LineSize());
    }
  }
  for (QWidget* w : std::initializer_list<QWidget*>{tkbLeftFrequency, tkbRightFrequency, cbLockFreq, lblFMinL,
                                                    lblFMinR, lblFMaxL, lblFMaxR, lblFLeft, lblFRight})
    w->setEnabled(manual);

  // Done after the manual range is set, so both thumbs land on the new maximum rather than the old
  // one.
  tkbLeftFrequency->SetPosition(tkbLeftFrequency->Max());
  tkbRightFrequency->SetPosition(tkbRightFrequency->Max());
  lblFnow->setText(item.toLower());
  // Sent after the order that sets the speed, and direction is set to holding before the restart
  // call.
  Command([](Generator& g) {
    g.direction = directions::holding;
    g.RestartIfRunning();
  });
}

// Copies the text as typed, unparsed, to both channels' minimum labels, so an empty edit blanks
// them.
void TfQuorvox::edtF1Change(QObject* /*Sender*/)
{
  lblFMinR->setText(edtF1->text());
  lblFMinL->setText(edtF1->text());
}

void TfQuorvox::edtF2Change(QObject* /*Sender*/)
{
  lblFMaxR->setText(edtF2->text());
  lblFMaxL->setText(edtF2->text());
}
