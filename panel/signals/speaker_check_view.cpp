/*
 * Walks a person through a listening check, one plan step at a time. Begin builds the plan and
 * resets the shared state, PlayStep starts one sound, and the player's report of its end comes
 * back through StepEnded. That either plays the step's next pulse, goes straight on to the second
 * half of a pair, or has ShowAnswers put the question. An answer is recorded per speaker and Next
 * moves on, until the plan runs out and the summary takes the buttons' place. Whoever changes the
 * step must also set the pulses left before calling PlayStep.
 */
#include "panel/signals/speaker_check_view.h"

#include <QAccessible>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "panel/signals/play_ending.h"
#include "synth/signals/speaker_check.h"

struct SpeakerCheckState {
  int outputs = 0;
  bool own_rate = false;  // at the output's own rate, not one chosen
  std::vector<signals::CheckStep> plan;
  std::size_t step = 0;
  // Plays of this step still to end, the one now sounding included. StepEnded counts it down;
  // PlayStep leaves it alone.
  int pulses_left = 0;
  // True from ShowAnswers until the next PlayStep or Next. Answers given at other times are
  // dropped.
  bool asking = false;
  signals::CheckAnswers answers;
};

SpeakerCheckView::SpeakerCheckView(WaveOut& device, SignalPlayer::OwnRate own_rate, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(std::make_unique<SpeakerCheckState>()), own_rate_(std::move(own_rate))
{
  setObjectName(QStringLiteral("SpeakerCheck"));
  setWindowTitle(QStringLiteral("Quorvox speaker check"));
  setMinimumWidth(440);  // the questions and a refusal on a line or two, not clipped
  announce = new QLabel(this);
  announce->setObjectName(QStringLiteral("announce"));
  // The labels' names are their texts: a reader hears each step and question.
  QFont big = announce->font();
  big.setPointSizeF(big.pointSizeF() * 2);
  big.setBold(true);
  announce->setFont(big);
  announce->setWordWrap(true);  // a pair's name is long
  question = new QLabel(this);
  question->setObjectName(QStringLiteral("question"));
  question->setWordWrap(true);

  yes = new QPushButton(QStringLiteral("&Yes, from there"), this);
  no = new QPushButton(QStringLiteral("&No"), this);
  a = new QPushButton(QStringLiteral("&A was fuller"), this);
  b = new QPushButton(QStringLiteral("&B was fuller"), this);
  same = new QPushButton(QStringLiteral("&Same"), this);
  again = new QPushButton(QStringLiteral("Play a&gain"), this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {yes, no, a, b, same, again}) {
    buttons->addWidget(button);
    // Hidden here so that showing the window does not show them; ShowAnswers brings back those
    // that fit the question.
    button->hide();
  }
  summary = new QPlainTextEdit(this);
  summary->setObjectName(QStringLiteral("summary"));
  summary->setAccessibleName(QStringLiteral("Summary"));
  summary->setReadOnly(true);
  summary->hide();
  copy = new QPushButton(QStringLiteral("&Copy"), this);
  save = new QPushButton(QStringLiteral("Sa&ve..."), this);
  auto* ends = new QHBoxLayout;
  ends->addWidget(copy);
  ends->addWidget(save);
  copy->hide();
  save->hide();

  auto* all = new QVBoxLayout(this);
  all->addWidget(announce);
  all->addWidget(question);
  all->addLayout(buttons);
  all->addWidget(summary, 1);
  all->addLayout(ends);

  player_ = std::make_unique<SignalPlayer>(
      device, SignalPlayer::Reports{nullptr,
                                    [this](const SignalPlayer::Ending& ending) {
                                      // Queued, so StepEnded runs from this window's event loop
                                      // whichever thread the report comes from. The text is made
                                      // before queuing, as the ending is only a reference that may
                                      // not outlive the call.
                                      QMetaObject::invokeMethod(
                                          this, [this, why = EndingText(ending)] { StepEnded(why); },
                                          Qt::QueuedConnection);
                                    },
                                    nullptr});
  connect(yes, &QPushButton::clicked, this, [this] { AnswerThere(true); });
  connect(no, &QPushButton::clicked, this, [this] { AnswerThere(false); });
  connect(a, &QPushButton::clicked, this, [this] { AnswerFuller(0); });
  connect(b, &QPushButton::clicked, this, [this] { AnswerFuller(1); });
  connect(same, &QPushButton::clicked, this, [this] { AnswerFuller(2); });
  connect(again, &QPushButton::clicked, this, &SpeakerCheckView::PlayAgain);
  connect(copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(Summary()); });
  connect(save, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the summary"), QString(),
                                                      QStringLiteral("Text (*.txt)"));
    if (!path.isEmpty())
      SaveSummary(path);
  });
}

// The player's report captures this window, so the player must go while the window is whole.
// Declared first, it would otherwise be destroyed last, after the state and own_rate_.
SpeakerCheckView::~SpeakerCheckView() { player_.reset(); }

void SpeakerCheckView::closeEvent(QCloseEvent* event)
{
  if (player_->Playing())
    player_->Stop();
  event->accept();
}

// Changes a label and raises an alert for it, since a screen reader need not notice new text in a
// label that has no focus.
void SpeakerCheckView::Announce(QLabel* label, const QString& text)
{
  label->setText(text);
  // A window once shown keeps its height: it grows to show a longer text whole.
  if (layout()) {
    // Makes the layout take in the new text before its height is asked for.
    layout()->activate();
    // Wrapped labels need more height the narrower the window is, so the height is worked out for
    // the present width.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : layout()->totalSizeHint().height();
    if (needed > height())
      resize(width(), needed);
  }
  QAccessibleEvent alert(label, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void SpeakerCheckView::Begin(int outputs, int rate, double dbfs)
{
  signals::Request base;
  // Rate 0 leaves the request's default rate in place; own_rate then makes PlayStep hand the
  // player own_rate_.
  if (rate)
    base.rate = rate;
  base.dbfs = dbfs;
  *state_ = SpeakerCheckState{};
  state_->outputs = outputs;
  state_->own_rate = rate == 0;
  state_->plan = signals::SpeakerCheckPlan(outputs, base);
  // One slot for each output, indexed by a step's speaker. A speaker not yet answered for counts
  // as not heard there, and its pair as the same.
  state_->answers.heard_there.assign(static_cast<std::size_t>(outputs), false);
  state_->answers.fuller.assign(static_cast<std::size_t>(outputs), signals::Fuller::same);
  summary->hide();
  copy->hide();
  save->hide();
  // Must come before the plan's front is read.
  if (state_->plan.empty()) {
    Announce(question, QStringLiteral("The speaker check takes 2 to 8 outputs"));
    return;
  }
  state_->pulses_left = state_->plan.front().pulses;
  PlayStep();
}

void SpeakerCheckView::PlayStep()
{
  const signals::CheckStep& step = state_->plan[state_->step];
  state_->asking = false;
  for (QPushButton* button : {yes, no, a, b, same, again})
    button->hide();
  Announce(announce, QString::fromStdString(step.announce));
  // Set without an alert, so that only the speaker's name is announced. The index counts from 0:
  // index 0 shows as step 1.
  question->setText(QStringLiteral("Listening, step %1 of %2").arg(state_->step + 1).arg(state_->plan.size()));
  const std::string why =
      player_->Start(step.request, state_->own_rate ? own_rate_ : SignalPlayer::OwnRate{}, step.invert);
  // A refused start leaves the step where it is and asking false, so Play again is the only way
  // on.
  if (!why.empty()) {
    Announce(question, QString::fromStdString(why));
    again->show();
    return;
  }
  emit Sounding();
}

// An empty text means the sound ended as it should; any other is shown, and the same step is
// offered again.
void SpeakerCheckView::StepEnded(const QString& why)
{
  if (!isVisible())
    return;  // closed: its next pulses are not played
  if (!why.isEmpty()) {
    Announce(question, why);
    again->show();
    return;
  }
  const signals::CheckStep& step = state_->plan[state_->step];
  // With 3 pulses the count goes 3, 2, 1: two more plays follow, each after the step's gap, and
  // the third ending brings it to 0 and falls through.
  if (--state_->pulses_left > 0) {
    QTimer::singleShot(static_cast<int>(step.gap_ms), this, [this] { PlayStep(); });
    return;
  }
  // Relies on the plan putting an inverted step right after each in-phase one, as the index is not
  // checked against the plan's end.
  if (step.kind == signals::CheckStep::Kind::in_phase) {  // B follows A at once
    ++state_->step;
    state_->pulses_left = state_->plan[state_->step].pulses;
    PlayStep();
    return;
  }
  ShowAnswers();
}

void SpeakerCheckView::ShowAnswers()
{
  const signals::CheckStep& step = state_->plan[state_->step];
  state_->asking = true;
  const bool where = step.kind == signals::CheckStep::Kind::where;
  for (QPushButton* button : {yes, no})
    button->setVisible(where);
  for (QPushButton* button : {a, b, same})
    button->setVisible(!where);
  again->show();
  Announce(question, QString::fromStdString(step.question));
  (where ? yes : a)->setFocus();
}

void SpeakerCheckView::PlayAgain()
{
  if (player_->Playing() || state_->plan.empty())
    return;
  // A pair is heard again from its A.
  if (state_->plan[state_->step].kind == signals::CheckStep::Kind::inverted)
    --state_->step;
  // The step gets its full count of pulses again. For a pair asked about at index 5, play restarts
  // at 4, and StepEnded leads back to 5.
  state_->pulses_left = state_->plan[state_->step].pulses;
  PlayStep();
}

void SpeakerCheckView::AnswerThere(bool there)
{
  if (!state_->asking || state_->plan[state_->step].kind != signals::CheckStep::Kind::where)
    return;
  state_->answers.heard_there[static_cast<std::size_t>(state_->plan[state_->step].speaker)] = there;
  Next();
}

void SpeakerCheckView::AnswerFuller(int which)
{
  if (!state_->asking || state_->plan[state_->step].kind != signals::CheckStep::Kind::inverted)
    return;
  // Same order as the numbers the A, B and Same buttons pass; which indexes it directly, so it
  // must be 0, 1 or 2.
  constexpr signals::Fuller kFuller[] = {signals::Fuller::in_phase, signals::Fuller::inverted, signals::Fuller::same};
  state_->answers.fuller[static_cast<std::size_t>(state_->plan[state_->step].speaker)] = kFuller[which];
  Next();
}

void SpeakerCheckView::Next()
{
  state_->asking = false;
  // In a plan of 10 steps, the answer at index 9 makes the index 10 and ends the check.
  if (++state_->step < state_->plan.size()) {
    state_->pulses_left = state_->plan[state_->step].pulses;
    PlayStep();
    return;
  }
  for (QPushButton* button : {yes, no, a, b, same, again})
    button->hide();
  Announce(announce, QStringLiteral("Done"));
  summary->setPlainText(Summary());
  summary->show();
  copy->show();
  save->show();
  Announce(question, QStringLiteral("The speaker check is done; its summary follows"));
  summary->setFocus();
}

bool SpeakerCheckView::Playing() const { return player_->Playing(); }
bool SpeakerCheckView::Asking() const { return state_->asking; }
int SpeakerCheckView::Step() const { return static_cast<int>(state_->step); }
int SpeakerCheckView::Steps() const { return static_cast<int>(state_->plan.size()); }

QString SpeakerCheckView::Summary() const
{
  return QString::fromStdString(signals::SpeakerCheckSummary(state_->outputs, state_->answers));
}

bool SpeakerCheckView::SaveSummary(const QString& path)
{
  QFile file(path);
  // Writes are buffered, so a full disk may show only at the flush; success is reported only after
  // it.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
      file.write(Summary().toUtf8()) < 0 || !file.flush()) {
    Announce(question, QStringLiteral("could not write %1").arg(path));
    return false;
  }
  Announce(question, QStringLiteral("Saved %1").arg(path));
  return true;
}
