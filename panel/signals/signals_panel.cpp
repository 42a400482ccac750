/*
 * Turns the window's controls into a list of named settings and back, and plays, saves or keeps as
 * a preset what the list describes. Settings reads the controls and ShowSettings sets them;
 * RequestOfSettings checks the list on each of these ways, and its reason goes to the message
 * line. The player's reports do not come on the window's thread: opening and ending are queued to
 * it, while samples go straight into scope_, which the ScopeView reads. PlayingChanged then
 * switches the button and the scope, so a Stop shows only once the play has ended.
 */
#include "panel/signals/signals_panel.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "panel/save_sound.h"
#include "panel/signals/scope_view.h"
#include "panel/signals/speaker_check_view.h"
#include "panel/signals/speaker_picture.h"
// Qt takes the word for a macro; the signals' namespace needs it back.
#undef signals
#include "engine/presets_folder.h"
#include "engine/signal_command.h"
#include "engine/signal_render.h"
#include "engine/signal_settings.h"
#include "panel/signals/play_ending.h"

namespace {

// The settings only some signals take, in the order shown, with their labels.
const std::vector<std::pair<std::string, const char*>> kFields = {
    {"freq", "&Frequency, Hz"}, {"duty", "D&uty, %"},         {"from", "&From, Hz"},  {"to", "To, &Hz"},
    {"ratio", "Rat&io"},        {"cycles", "C&ycles on"},     {"off", "&Cycles off"}, {"digits", "&Digits"},
    {"tone", "To&ne, ms"},      {"pause", "Pa&use, ms"},      {"seed", "See&d"},      {"period", "Per&iod, frames"},
};
constexpr int kRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
// In the order of signals::SampleFormat: ShowSettings uses the enum's value as the index here.
const char* const kFormats[] = {"s16", "s24", "f32"};
// The index plus one is the number of outputs: 2.0 is at 1, for 2, and 7.1 at 7, for 8.
const char* const kLayouts[] = {"1 (mono)", "2.0 (stereo)", "3.0", "3.1", "4.1", "5.1", "6.1", "7.1"};

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Number(double v)
{
  QString s = QString::number(v, 'f', 2);
  // Trailing zeros go only while there is a point: "-20.00" becomes "-20", "0.50" becomes "0.5",
  // and "100.00" stops at "100".
  while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
    s.chop(1);
  return s.toStdString();
}

}  // namespace

SignalsPanel::SignalsPanel(WaveOut& device, std::string presets, QWidget* parent, SignalPlayer::OwnRate own_rate)
    : QWidget(parent, Qt::Window), presets_(std::move(presets)), device_(device), own_rate_(std::move(own_rate))
{
  setObjectName(QStringLiteral("SignalsPanel"));
  setWindowTitle(QStringLiteral("Quorvox Signals"));

  auto* form = new QFormLayout;
  signal = new QComboBox(this);
  signal->setObjectName(QStringLiteral("signal"));
  for (const std::string& name : signals::SignalNames())
    signal->addItem(Q(name));
  signal->setCurrentText(QStringLiteral("pink"));
  form->addRow(QStringLiteral("&Signal"), signal);

  // In the form itself, so that their fields line up with the others.
  form_ = form;
  for (const auto& [name, text] : kFields) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(Q(name));
    edit->setPlaceholderText(QStringLiteral("the signal's own"));
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setBuddy(edit);
    form->addRow(label, edit);
    fields[name] = edit;
  }

  seconds = new QLineEdit(this);
  seconds->setObjectName(QStringLiteral("seconds"));
  seconds->setPlaceholderText(QStringLiteral("until stopped"));
  form->addRow(QStringLiteral("Len&gth, s"), seconds);

  level = new QDoubleSpinBox(this);
  level->setObjectName(QStringLiteral("level"));
  level->setRange(-120, 6);
  level->setDecimals(1);
  level->setSingleStep(1);
  level->setValue(-20);
  level->setSuffix(QStringLiteral(" dBFS"));
  form->addRow(QStringLiteral("&Level"), level);

  fade = new QDoubleSpinBox(this);
  fade->setObjectName(QStringLiteral("fade"));
  fade->setRange(0, 10000);
  fade->setDecimals(0);
  fade->setValue(5);
  fade->setSuffix(QStringLiteral(" ms"));
  form->addRow(QStringLiteral("F&ade"), fade);

  outputs = new QComboBox(this);
  outputs->setObjectName(QStringLiteral("outputs"));
  for (const char* layout : kLayouts)
    outputs->addItem(QString::fromLatin1(layout));
  outputs->setCurrentIndex(1);
  form->addRow(QStringLiteral("&Outputs"), outputs);

  speakers = new SpeakerPicture(this);
  form->addRow(QStringLiteral("Speakers"), speakers);

  rate = new QComboBox(this);
  rate->setObjectName(QStringLiteral("rate"));
  // The 0 is what Settings and StartOrStop read as no rate chosen; the speaker check gets it too.
  rate->addItem(QStringLiteral("The output's own"), 0);
  for (int r : kRates)
    rate->addItem(QStringLiteral("%1 Hz").arg(r), r);
  form->addRow(QStringLiteral("Ra&te"), rate);
  format = new QComboBox(this);
  format->setObjectName(QStringLiteral("format"));
  for (const char* f : kFormats)
    format->addItem(QString::fromLatin1(f));
  form->addRow(QStringLiteral("For&mat"), format);

  start = new QPushButton(QStringLiteral("Sta&rt"), this);
  start->setObjectName(QStringLiteral("start"));
  save = new QPushButton(QStringLiteral("Sa&ve sound as..."), this);
  save->setObjectName(QStringLiteral("save"));
  check = new QPushButton(QStringLiteral("Speaker chec&k..."), this);
  check->setObjectName(QStringLiteral("check"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(start);
  buttons->addWidget(save);
  buttons->addWidget(check);
  form->addRow(buttons);

  preset = new QComboBox(this);
  preset->setObjectName(QStringLiteral("preset"));
  preset->setEditable(true);
  savePreset = new QPushButton(QStringLiteral("Keep"), this);
  savePreset->setAccessibleName(QStringLiteral("Save preset"));
  loadPreset = new QPushButton(QStringLiteral("Load"), this);
  loadPreset->setAccessibleName(QStringLiteral("Load preset"));
  deletePreset = new QPushButton(QStringLiteral("Delete"), this);
  deletePreset->setAccessibleName(QStringLiteral("Delete preset"));
  auto* presetRow = new QHBoxLayout;
  presetRow->addWidget(preset, 1);
  presetRow->addWidget(savePreset);
  presetRow->addWidget(loadPreset);
  presetRow->addWidget(deletePreset);
  auto* presetLabel = new QLabel(QStringLiteral("Pr&eset"), this);
  presetLabel->setBuddy(preset);
  form->addRow(presetLabel, presetRow);

  message = new QLabel(this);
  message->setObjectName(QStringLiteral("message"));
  message->setWordWrap(true);
  // Its name is its text, so that a reader hears each new message.
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message->setFocusPolicy(Qt::NoFocus);  // an empty line to Tab to says nothing

  // `this` as the context of the queued calls runs them on the window's thread and drops any still
  // waiting when the panel goes. The values they need are taken from the report at once, since its
  // references need not outlive it. The sample report is not queued: it only copies into the ring.
  player_ = std::make_unique<SignalPlayer>(
      device, SignalPlayer::Reports{
                  [this](const SignalPlayer::Opened& opened) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, rate = static_cast<int>(opened.format.rate)] {
                          scope->SetRate(rate);
                          emit PlayingChanged(true);
                        },
                        Qt::QueuedConnection);
                  },
                  [this](const SignalPlayer::Ending& ending) {
                    QMetaObject::invokeMethod(this, [this, why = EndingText(ending)] { ShowEnded(why); },
                                              Qt::QueuedConnection);
                  },
                  [this](const float* samples, std::size_t frames) { scope_.Push(samples, frames); }});
  scope = new ScopeView(scope_, this);
  readout = new QLabel(QStringLiteral("RMS -, true peak -"), this);
  readout->setObjectName(QStringLiteral("readout"));
  readout->setFocusPolicy(Qt::TabFocus);
  connect(scope, &ScopeView::Measured, this, [this] {
    const auto text = [](double db) {
      // Silence comes as -inf; any other level gets one decimal and a typographic minus in place
      // of the hyphen.
      return std::isfinite(db) ? QString::number(db, 'f', 1).replace(QLatin1Char('-'), QChar(0x2212))
                               : QStringLiteral("silence");
    };
    readout->setText(QStringLiteral("RMS %1 dBFS, true peak %2 dBTP")
                         .arg(text(scope->RmsDbfs()), text(scope->TruePeakDbtp())));
  });

  auto* right = new QVBoxLayout;
  right->addWidget(scope, 1);
  right->addWidget(readout);
  auto* top = new QHBoxLayout;
  top->addLayout(form);
  top->addLayout(right, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top, 1);
  all->addWidget(message);

  connect(signal, &QComboBox::currentTextChanged, this, [this] { ShowFields(); });
  connect(outputs, &QComboBox::currentIndexChanged, this, [this](int i) { speakers->SetOutputs(i + 1); });
  connect(start, &QPushButton::clicked, this, &SignalsPanel::StartOrStop);
  connect(save, &QPushButton::clicked, this, &SignalsPanel::AskAndSaveSound);
  connect(check, &QPushButton::clicked, this, &SignalsPanel::OpenSpeakerCheck);
  connect(savePreset, &QPushButton::clicked, this, [this] { SavePreset(preset->currentText()); });
  connect(loadPreset, &QPushButton::clicked, this, [this] { LoadPreset(preset->currentText()); });
  connect(deletePreset, &QPushButton::clicked, this, [this] { DeletePreset(preset->currentText()); });
  // The one place where the button and the scope follow the play, so whatever starts or ends one
  // must emit this.
  connect(this, &SignalsPanel::PlayingChanged, this, [this](bool playing) {
    start->setText(playing ? QStringLiteral("Sto&p") : QStringLiteral("Sta&rt"));
    scope->Run(playing);
  });
  // The signal was chosen before its change was connected, so the rows are fitted once by hand.
  ShowFields();
  ListPresets();
}

// The player goes before the other members and the child widgets: its reports use scope_ and this
// panel.
SignalsPanel::~SignalsPanel() { player_.reset(); }

void SignalsPanel::closeEvent(QCloseEvent* event)
{
  if (player_->Playing())
    player_->Stop();
  event->accept();
}

void SignalsPanel::ShowFields()
{
  const std::vector<std::string> taken = SettingsOfSignal(signal->currentText().toStdString());
  for (const auto& [name, edit] : fields) {
    const bool shown = std::find(taken.begin(), taken.end(), name) != taken.end();
    // Hides the label with its field. Text in a hidden row stays for when its signal is chosen
    // again, and Settings skips it.
    form_->setRowVisible(edit, shown);
  }
  const std::string name = signal->currentText().toStdString();
  // For these two the length is not taken from here: Settings leaves a disabled field out,
  // whatever it holds.
  seconds->setEnabled(name != "dtmf" && name != "cea2010");
}

std::vector<std::pair<std::string, std::string>> SignalsPanel::Settings() const
{
  std::vector<std::pair<std::string, std::string>> s = {{"signal", signal->currentText().toStdString()}};
  for (const auto& [name, text] : kFields) {
    const QLineEdit* edit = fields.at(name);
    // isHidden, not isVisible: until the window is shown no field is visible, and every typed
    // value would be lost.
    if (!edit->isHidden() && !edit->text().trimmed().isEmpty())
      s.emplace_back(name, edit->text().trimmed().toStdString());
  }
  if (seconds->isEnabled() && !seconds->text().trimmed().isEmpty())
    s.emplace_back("seconds", seconds->text().trimmed().toStdString());
  s.emplace_back("dbfs", Number(level->value()));
  s.emplace_back("fade", Number(fade->value()));
  if (const int r = rate->currentData().toInt())
    s.emplace_back("rate", std::to_string(r));
  s.emplace_back("format", format->currentText().toStdString());
  const int n = outputs->currentIndex() + 1;
  s.emplace_back("outputs", std::to_string(n));
  const unsigned on = speakers->On();
  // Named only when some output is off: with 6 outputs all on is 63, while 55 lacks bit 3 and
  // lists the other five, parted by commas.
  if (on != (1u << n) - 1) {
    std::string names;
    for (int i = 0; i < n; ++i)
      if (on & (1u << i)) {
        if (!names.empty())
          names += ',';
        names += signals::kOutputNames[i];
      }
    s.emplace_back("on", names);
  }
  return s;
}

bool SignalsPanel::ShowSettings(const std::vector<std::pair<std::string, std::string>>& settings)
{
  signals::Request request;
  std::string why;
  // Checked before a control is touched, so a refused list leaves the panel as it was.
  if (!RequestOfSettings(settings, request, why)) {
    Say(Q(why));
    return false;
  }
  std::map<std::string, std::string> given(settings.begin(), settings.end());
  signal->setCurrentText(Q(request.name));
  // Fields the list does not name are emptied, or values typed for the signal before would join
  // this one's.
  for (const auto& [name, edit] : fields)
    edit->setText(given.count(name) ? Q(given[name]) : QString());
  seconds->setText(given.count("seconds") ? Q(given["seconds"]) : QString());
  // The box rounds to its one decimal and clamps to its range: -20.04 becomes -20 and is then
  // played so.
  level->setValue(request.dbfs);
  fade->setValue(request.fade_ms);
  // Without a rate in the list, request.rate is not one that was chosen, so entry 0 is set
  // instead.
  rate->setCurrentIndex(given.count("rate") ? rate->findData(request.rate) : 0);
  format->setCurrentIndex(static_cast<int>(request.format));
  outputs->setCurrentIndex(request.outputs - 1);
  // After the outputs, whose change calls SetOutputs: the mask is for the new number of speakers.
  speakers->SetOn(request.on);
  Say(QString());
  return true;
}

void SignalsPanel::Say(const QString& text)
{
  // The label must hold the new text before the alert, which sends a reader to it. An empty text
  // only clears the line.
  message->setText(text);
  if (!text.isEmpty()) {
    QAccessibleEvent alert(message, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }
}

SpeakerCheckView* SignalsPanel::OpenSpeakerCheck()
{
  if (player_->Playing())
    player_->Stop();
  if (!check_) {
    check_ = new SpeakerCheckView(device_, own_rate_, this);
    connect(check_, &SpeakerCheckView::Sounding, this, &SignalsPanel::Sounding);
  }
  check_->show();
  check_->raise();
  check_->activateWindow();
  check_->Begin(outputs->currentIndex() + 1, rate->currentData().toInt(), level->value());
  return check_;
}

bool SignalsPanel::Playing() const { return player_->Playing(); }

void SignalsPanel::StopSound()
{
  if (player_->Playing())
    player_->Stop();
  // A check between two pulses would sound again at the next: it ends.
  if (check_ && check_->isVisible() && !check_->Asking() && check_->Step() < check_->Steps())
    check_->close();
}

QString SignalsPanel::Message() const { return message->text(); }

void SignalsPanel::StartOrStop()
{
  if (player_->Playing()) {
    player_->Stop();
    return;
  }
  signals::Request request;
  std::string why;
  if (!RequestOfSettings(Settings(), request, why)) {
    Say(Q(why));
    return;
  }
  // Keeps the old signal out of the new picture: the scope waits until 4096 new samples are in, 93
  // ms at 44100 Hz.
  scope_.Clear();
  // At the output's own rate unless one is chosen.
  const bool own = rate->currentData().toInt() == 0 && own_rate_;
  why = player_->Start(request, own ? own_rate_ : SignalPlayer::OwnRate{});
  Say(Q(why));
  // Empty means only that the play begins; a failure after this comes through ShowEnded.
  if (why.empty()) {
    emit Sounding();
    // Holds until the queued report of the opening brings the rate the device was opened at.
    scope->SetRate(request.rate);
    emit PlayingChanged(true);
  }
}

void SignalsPanel::ShowEnded(const QString& why)
{
  emit PlayingChanged(false);
  // An ordinary end leaves the message line as it is.
  if (!why.isEmpty())
    Say(why);
}

bool SignalsPanel::SaveSoundAs(const QString& path)
{
  // Takes the settings as they stand now: the window goes on during the render, and later changes
  // do not reach the file.
  SignalCommand command;
  std::string why;
  if (!RequestOfSettings(Settings(), command.request, why)) {
    Say(Q(why));
    return false;
  }
  command.path = path.toStdString();
  command.quiet = true;
  const SaveResult result =
      RenderWithProgress(this, path, [&](const RenderOutput& output) {
        return RenderSignal(command, output.say, output.going);
      });
  // Asked before the end, so that a cancel is told as one and not by the render's last line.
  if (result.cancelled) {
    Say(QStringLiteral("Not saved: cancelled"));
    return false;
  }
  if (result.end != RenderEnd::written) {
    // The render's line names an option of the command line; the words in front say what to do in
    // this window.
    Say(result.said.startsWith(QStringLiteral("--seconds")) ? QStringLiteral("set a length: ") + result.said
                                                            : result.said);
    return false;
  }
  Say(QStringLiteral("Saved %1").arg(path));
  return true;
}

void SignalsPanel::AskAndSaveSound()
{
  const QString path = AskSoundFile(this);
  if (!path.isEmpty())
    SaveSoundAs(path);
}

void SignalsPanel::ListPresets()
{
  // clear() empties the edit line and the first item added would fill it, so what was typed is
  // kept and put back.
  const QString typed = preset->currentText();
  preset->clear();
  for (const std::string& name : PresetNames(presets_))
    preset->addItem(Q(name));
  preset->setCurrentText(typed);
}

bool SignalsPanel::SavePreset(const QString& name)
{
  std::string why;
  signals::Request request;
  const auto settings = Settings();
  // The settings are checked first, so that nothing is written for a list that makes no request;
  // `why` is from the step that failed. The :: reaches the free function, not this method of the
  // same name.
  if (!RequestOfSettings(settings, request, why) || !::SavePreset(presets_, name.toStdString(), settings, why)) {
    Say(Q(why));
    return false;
  }
  ListPresets();
  preset->setCurrentText(name);
  Say(QStringLiteral("Kept preset \"%1\"").arg(name));
  return true;
}

bool SignalsPanel::LoadPreset(const QString& name)
{
  std::string why;
  signals::Settings settings;
  if (!::LoadPreset(presets_, name.toStdString(), settings, why)) {
    Say(Q(why));
    return false;
  }
  // ShowSettings says its own reason when it refuses, and clears the line when it does not, so the
  // message comes after it.
  if (!ShowSettings(settings))
    return false;
  Say(QStringLiteral("Loaded preset \"%1\"").arg(name));
  return true;
}

bool SignalsPanel::DeletePreset(const QString& name)
{
  std::string why;
  if (!::DeletePreset(presets_, name.toStdString(), why)) {
    Say(Q(why));
    return false;
  }
  // Emptied before ListPresets, which would put the deleted name back as typed text.
  preset->setCurrentText(QString());
  ListPresets();
  Say(QStringLiteral("Deleted preset \"%1\"").arg(name));
  return true;
}
