// The rules of the window's controls on the engine's model alone, with no
// window: given the controls as the window starts, when the person does
// something, then what the controls show and what the generator holds.
// Expected values are the documented ones or computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/controls_model.h"
#include "tests/engine/engine_probe.h"
#include "tests/engine/fake_device.h"

namespace {

using controls::Bar;
using controls::Box;
using controls::Clock;
using controls::Control;
using controls::Edit;
using controls::Group;

// What the model showed: the last state of each control, and every message.
class ShownControls final : public ControlsView {
public:
  // A key missing from a map means the view was told nothing about that control since the maps
  // were last emptied. The test of choices that change nothing relies on this.
  void ShowItem(Group group, int index) override { items[group] = index; }
  void ShowBar(Bar bar, const controls::BarState& state) override { bars[bar] = state; }
  void ShowChecked(Box box, bool checked) override { boxes[box] = checked; }
  void ShowText(Control control, const std::string& text) override
  {
    texts[control] = text;
    ++text_calls[control];
  }
  void ShowEnabled(Control control, bool enabled) override { enabled_[control] = enabled; }
  void ShowVisible(Control control, bool visible) override { visible_[control] = visible; }
  void ShowTimer(Clock clock, bool enabled) override { timers[clock] = enabled; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  // Reading one of these maps with [] adds a default entry (0, false or an empty text) when the
  // key is missing, so a check that a map is empty has to come before any such read.
  std::map<Group, int> items;
  std::map<Bar, controls::BarState> bars;
  std::map<Box, bool> boxes;
  std::map<Control, std::string> texts;
  std::map<Control, int> text_calls;
  std::map<Control, bool> enabled_;
  std::map<Control, bool> visible_;
  std::map<Clock, bool> timers;
  std::vector<std::string> messages;
};

// The generator's reports that the controls show, passed to the model as
// both views pass them.
class ForwardingView final : public GeneratorView {
public:
  void ShowAllocationFailed(Block) override {}
  void ShowMemoryMissing() override {}
  void ShowRefusal(const std::string&) override {}
  void ShowOpenFailure(MMRESULT) override {}
  void ShowDeviceStopped(MMRESULT) override {}
  void ShowRelockFailed(int) override {}
  // Start, open, the missing marker, close, the manual frequency and the lock's move go on to the
  // model; the other reports end here. A test of something else the model hears, such as the chirp
  // sum, has to call the model itself.
  void ShowStarted(speeds speed, std::int32_t f_min) override { model->Started(speed, f_min); }
  void ShowOpened() override { model->Opened(); }
  void ShowFrequencyNow(long double, std::int64_t) override {}
  void ShowLastMarker(long double, std::int64_t) override {}
  void ShowNoMarkerYet() override { model->NoMarkerYet(); }
  void ShowClosed() override { model->Closed(); }
  void ShowManualFrequency(Side side, long double f) override { model->ManualFrequency(side, f); }
  void ShowManualPosition(Side side, int position) override { model->MovedForLock(side, position); }
  void ShowChirpSum(double, std::int64_t) override {}

  // Must be set before the generator's first report, as the forwards dereference it without a
  // check. The fixture sets it ahead of FormCreate.
  ControlsModel* model = nullptr;
};

// Given: the controls as the window starts them, over a generator on a fake
// device; the start-up level timer has not fired.
struct Controls : ::testing::Test {
  // Both back links come before FormCreate: an order from the model reaches the generator within
  // the same call, and the generator's reports return through view.model, so the way there and
  // back must exist when the first order goes out.
  Controls()
  {
    host.generator = &g;
    view.model = &model;
    model.FormCreate();
  }
  // The close query comes first, then the host delivers what is still queued while the model and
  // the generator both exist, and FormDestroy comes last. The members themselves are destroyed
  // after this body, in reverse order of declaration.
  ~Controls() override
  {
    model.FormCloseQuery();
    host.Deliver();
    model.FormDestroy();
  }

  const std::string& Shown(Control c) { return model.Text(c); }
  int Position(Bar b) const { return model.BarOf(b).position; }
  // Step 0 is exactly full scale. Otherwise the level falls 20 dB, a factor of 10, for every
  // steps_per_20dB steps: step 12 at 20 steps gives 10^(-0.6), about 0.251, and step 1 at 1 step
  // gives 0.1. Results are compared with EXPECT_EQ, so the calculation stays in long double
  // throughout.
  static long double Amplitude(int step, int steps_per_20dB)
  {
    return step == 0 ? 1.0L : std::pow(10.0L, -static_cast<long double>(step) / steps_per_20dB);
  }
  // The manual law's end points and middle, computed from the sweep's ends.
  static long double LogLaw(int position) { return 300.0L * std::pow(10.0L, (180.0L - position) / 179.0L); }

  // The order of these members matters: the engine is built from memory, device, view and host, g
  // refers into the engine, and the model is built from shown and the engine. Each must be
  // declared after what it uses.
  GlobalMemory memory;
  FakeWaveOut device;
  ForwardingView view;
  QueueHost host;
  Engine engine{memory, device, view, host, host};
  Generator& g = EngineProbe::Of(engine);
  ShownControls shown;
  // Orders go straight to engine.Take, with no thread or queue between, so a test may read g's
  // fields on the line after it calls the model.
  ControlsModel model{shown, [this](const Order& order) { engine.Take(order); }, engine};
};

// Nothing is done here beyond the fixture's constructor, so these are the values FormCreate
// leaves, first on the controls and then in the generator. The two halves have to agree: the
// labels say 300 and 3000, and so do f_min and f_max.
TEST_F(Controls, TheWindowStartsWithLogSpeechFastSmoothInPhaseAndLevelsAt12)
{
  EXPECT_EQ(model.Item(Group::mode), kModeLog);
  EXPECT_EQ(model.Item(Group::range), kRangeSpeech);
  EXPECT_EQ(model.Item(Group::speed), kSpeedFastSmooth);
  EXPECT_EQ(model.Item(Group::channels), kChannelsInPhase);
  EXPECT_EQ(model.EditText(Edit::f1), "300");
  EXPECT_EQ(model.EditText(Edit::f2), "3000");
  // The two frequency labels start as a bare "300". The unit appears once a manual frequency has
  // been reported, which later tests use to tell whether a frequency handler ran.
  for (Control c : {Control::lblFMinL, Control::lblFMinR, Control::lblFLeft, Control::lblFRight})
    EXPECT_EQ(Shown(c), "300");
  for (Control c : {Control::lblFMaxL, Control::lblFMaxR})
    EXPECT_EQ(Shown(c), "3000");
  EXPECT_EQ(Shown(Control::lblFnow), "fast (smooth)");
  EXPECT_EQ(Shown(Control::lblLeftLevel), "-12");
  EXPECT_EQ(Shown(Control::lblRightLevel), "-12");
  EXPECT_EQ(Shown(Control::lblLeftAttn), "Left Attn: 0 dB");
  EXPECT_EQ(Position(Bar::left_level), 12);
  EXPECT_EQ(Position(Bar::right_level), 12);
  // The start-up levels have set the level clock going. No real time passes in these tests; a tick
  // happens when a test calls TimerFired.
  EXPECT_TRUE(model.TimerEnabled(Clock::level));
  EXPECT_FALSE(model.Enabled(Control::chkOctaveMarker));
  EXPECT_FALSE(model.Enabled(Control::tkbLeftFrequency));
  EXPECT_TRUE(shown.messages.empty());

  EXPECT_EQ(g.log_lin, modes::logarithmic);
  EXPECT_EQ(g.range, ranges::mf);
  EXPECT_EQ(g.f_min, 300);
  EXPECT_EQ(g.f_max, 3000);
  EXPECT_EQ(g.speed, speeds::fast_smooth);
  EXPECT_EQ(g.direction, directions::holding);
  // 12 steps at 20 steps per 20 dB is -12 dB, which matches the "-12" on the label.
  EXPECT_EQ(g.left_amplitude, Amplitude(12, 20));
  EXPECT_EQ(g.right_amplitude, Amplitude(12, 20));
}

TEST_F(Controls, TheGeneratorAfterCreationHoldsZeroedBuffersItsTablesAndTheFormat)
{
  EXPECT_FALSE(g.left_sine_table_valid);
  EXPECT_FALSE(g.right_sine_table_valid);
  // Amplitudes in these tests run from 0 to 1, so -1 equals none of them and the first comparison
  // with a real level finds a change.
  EXPECT_EQ(g.present_left_amplitude, -1.0L);
  EXPECT_EQ(g.present_right_amplitude, -1.0L);
  EXPECT_EQ(g.hWave_out, 0);
  EXPECT_FALSE(g.sweep_running);
  EXPECT_FALSE(g.shutoff);
  EXPECT_EQ(g.chunk_freq, nullptr);
  EXPECT_TRUE(g.locked_frequencies);
  EXPECT_EQ(g.out_level, out_levels::phase_normal);
  EXPECT_EQ(g.chunk_ms, 250);
  EXPECT_EQ(g.slow_sweep_time, 45000);
  // 45000 ms in chunks of 250 ms gives 180 chunks, the number the manual trackbars later take as
  // their range.
  EXPECT_EQ(g.slow_sweep_chunks, 180);
  EXPECT_EQ(g.buffer_bytes, 114660);

  // The derived fields must fit the basic ones: 2 channels of 16 bits make a block of 4 bytes, and
  // 44100 blocks a second make 176400 bytes. Format tag 1 is plain PCM, which has no extra bytes,
  // hence cbSize 0.
  const WAVEFORMATEX& pcm = g.pcm;
  EXPECT_EQ(pcm.wFormatTag, 1);
  EXPECT_EQ(pcm.nChannels, 2);
  EXPECT_EQ(pcm.nSamplesPerSec, 44100u);
  EXPECT_EQ(pcm.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(pcm.nBlockAlign, 4);
  EXPECT_EQ(pcm.wBitsPerSample, 16);
  EXPECT_EQ(pcm.cbSize, 0);

  // Headers and buffers exist, zero-filled, tables exist.
  ASSERT_NE(g.p_wave_hdr1, nullptr);
  // These are ASSERTs because the lines below dereference the header and both buffers; a null
  // pointer has to end the test here.
  ASSERT_NE(g.p_wave_hdr2, nullptr);
  ASSERT_NE(g.p_buffer1, nullptr);
  ASSERT_NE(g.p_buffer2, nullptr);
  EXPECT_EQ(g.p_wave_hdr1->dwBufferLength, 0u);
  for (const audio_sample s : *g.p_buffer1)
    ASSERT_EQ(s, 0);
  for (const audio_sample s : *g.p_buffer2)
    ASSERT_EQ(s, 0);
  // The tables are allocated but hold no sine yet, which is why both valid flags above are false.
  EXPECT_NE(g.left_sine_table, nullptr);
  EXPECT_NE(g.right_sine_table, nullptr);
  EXPECT_FALSE(g.GeneratorMemoryMissing());
}

TEST_F(Controls, EachRangeFillsTheEditsAndTheirLabelsAndNamesItself)
{
  // Speech is last on purpose of the order: the window starts on it, and selecting the item
  // already shown runs no handler. Placed first, it would leave "fast (smooth)" in the status
  // label and fail on the name.
  const struct {
    int item;
    ranges range;
    int f_min, f_max;
    const char* name;
  } cases[] = {
      {kRangeWide, ranges::wide, 20, 20000, "wide"},
      {kRangeHF, ranges::hf, 1000, 15000, "hf"},
      {kRangeLF, ranges::lf, 50, 1000, "lf"},
      {kRangeSpeech, ranges::mf, 300, 3000, "mf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One choice has to reach the generator's limits, both edits and the four end labels, and it
    // also writes the range's name over whatever the status label held.
    model.Select(Group::range, c.item);
    EXPECT_EQ(g.range, c.range);
    EXPECT_EQ(g.f_min, c.f_min);
    EXPECT_EQ(g.f_max, c.f_max);
    EXPECT_EQ(Shown(Control::edtF1), std::to_string(c.f_min));
    EXPECT_EQ(Shown(Control::edtF2), std::to_string(c.f_max));
    EXPECT_EQ(Shown(Control::lblFMinL), std::to_string(c.f_min));
    EXPECT_EQ(Shown(Control::lblFMinR), std::to_string(c.f_min));
    EXPECT_EQ(Shown(Control::lblFMaxL), std::to_string(c.f_max));
    EXPECT_EQ(Shown(Control::lblFMaxR), std::to_string(c.f_max));
    EXPECT_EQ(Shown(Control::lblFnow), c.name);
  }
  // A range neither moves the manual trackbars nor recomputes their labels.
  EXPECT_EQ(Shown(Control::lblFLeft), "300");
}

TEST_F(Controls, EachSpeedShowsAndEnablesItsOwnControls)
{
  // The starting speed, fast smooth, comes last so that every row is a real change of item. Pink
  // follows white and still counts as a change, although both give the generator speeds::white:
  // the item is compared, not the speed.
  const struct {
    int item;
    speeds speed;
    bool f1, f2, markers, manual;
    const char* fnow;
  } cases[] = {
      {kSpeedSlow, speeds::slow, true, true, true, false, "slow"},
      {kSpeedManual, speeds::manual, true, true, false, true, "manual"},
      {kSpeedFastStepped, speeds::fast_stepped, true, true, false, false, "fast (stepped)"},
      {kSpeedWhite, speeds::white, false, false, false, false, "white noise"},
      {kSpeedPink, speeds::white, false, false, false, false, "pink noise"},
      {kSpeedNoSweep, speeds::no_sweep, true, false, false, false, "no sweep"},
      {kSpeedFastSmooth, speeds::fast_smooth, true, true, false, false, "fast (smooth)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fnow);
    // Emptied for every row, so the message about pink is expected in its own row and an empty
    // list in the others.
    shown.messages.clear();
    // Set to up beforehand, so that holding after the choice is the work of the choice and not
    // left over from the row before.
    g.direction = directions::up;
    model.Select(Group::speed, c.item);
    EXPECT_EQ(g.speed, c.speed);
    EXPECT_EQ(g.direction, directions::holding);
    EXPECT_EQ(model.Visible(Control::edtF1), c.f1);
    EXPECT_EQ(model.Visible(Control::edtF2), c.f2);
    EXPECT_EQ(model.Enabled(Control::chkOctaveMarker), c.markers);
    EXPECT_EQ(model.Enabled(Control::lblLastMarker), c.markers);
    // The trackbars, the lock box and their eight labels and bars go on and off as one group,
    // enabled for Manual and disabled for the other speeds.
    for (Control m : {Control::tkbLeftFrequency, Control::tkbRightFrequency, Control::cbLockFreq, Control::lblFMinL,
                      Control::lblFMinR, Control::lblFMaxL, Control::lblFMaxR, Control::lblFLeft, Control::lblFRight})
      EXPECT_EQ(model.Enabled(m), c.manual);
    EXPECT_EQ(Shown(Control::lblFnow), c.fnow);
    EXPECT_EQ(shown.messages, c.item == kSpeedPink
                                  ? std::vector<std::string>{"Pink not supported in this release (using White)..."}
                                  : std::vector<std::string>{});
    EXPECT_EQ(shown.visible_[Control::edtF1], c.f1);  // and the view was told
  }
}

TEST_F(Controls, AChoiceOrMoveThatChangesNothingRunsNoHandler)
{
  // Empties the record in place. The model keeps its reference to this object and its own state,
  // so any text or timer recorded from here on comes from a handler that ran.
  shown = ShownControls();
  model.Select(Group::range, kRangeSpeech);
  model.Select(Group::speed, kSpeedFastSmooth);
  model.Move(Bar::left_level, 12);
  model.Type(Edit::f1, "300");
  EXPECT_TRUE(shown.texts.empty());
  EXPECT_TRUE(shown.timers.empty());

  // Positions stay in their range.
  model.Select(Group::channels, kChannelsIndependent);
  model.Move(Bar::left_level, 40);
  // 40 is pulled back to the level bar's top position, 26.
  EXPECT_EQ(Position(Bar::left_level), 26);
  model.Move(Bar::low_power, 0);
  // 0 is raised to 1. This position is the number of steps per 20 dB and divides in the amplitude
  // law, so it must not reach 0.
  EXPECT_EQ(Position(Bar::low_power), 1);
  model.Select(Group::mode, 7);
  // An item outside the group is ignored and the old choice stays, unlike a bar's position, which
  // is moved to the nearest end.
  EXPECT_EQ(model.Item(Group::mode), kModeLog);
}

TEST_F(Controls, TheFirstManualSpreadsBothTrackbarsToTheSweepsChunksAtTheBottom)
{
  // Before Manual is first chosen the bar still has a range of 10, so the 180 below is the work of
  // that choice.
  EXPECT_EQ(model.BarOf(Bar::left_frequency).max, 10);
  model.Select(Group::speed, kSpeedManual);
  for (Bar b : {Bar::left_frequency, Bar::right_frequency}) {
    const controls::BarState& s = model.BarOf(b);
    EXPECT_EQ(s.min, 1);
    EXPECT_EQ(s.max, 180);
    // The scale runs downwards: the largest position, 180, is the bottom and stands for F1, while
    // position 1 stands for F2.
    EXPECT_EQ(s.position, 180);
    EXPECT_EQ(s.line_size, 1);
    EXPECT_EQ(s.page_size, 10);
    EXPECT_EQ(shown.bars[b].position, 180);
  }
  // The moves ran the frequency handlers: F1 at the bottom.
  EXPECT_EQ(Shown(Control::lblFLeft), "300 Hz");
  EXPECT_EQ(Shown(Control::lblFRight), "300 Hz");
  EXPECT_EQ(g.fl, 300.0L);

  // Another speed keeps the range and the place, disabled; Manual again,
  // with both at the bottom already, runs no frequency handler.
  model.Select(Group::speed, kSpeedSlow);
  EXPECT_EQ(model.BarOf(Bar::left_frequency).max, 180);
  EXPECT_FALSE(model.Enabled(Control::tkbLeftFrequency));
  model.Select(Group::speed, kSpeedManual);
  // The bare "300", without the " Hz" that a frequency handler writes, shows that no such handler
  // ran this time.
  EXPECT_EQ(Shown(Control::lblFLeft), "300");
  EXPECT_EQ(Shown(Control::lblFRight), "300");
}

TEST_F(Controls, TheLockMovesTheOtherTrackbarUntilItIsUnticked)
{
  model.Select(Group::speed, kSpeedManual);
  model.Move(Bar::left_frequency, 90);
  // The lock is applied by the generator, not the model: its ShowManualPosition goes through the
  // forwarding view to MovedForLock, which moves the other bar and tells the view.
  EXPECT_EQ(Position(Bar::right_frequency), 90);
  EXPECT_EQ(shown.bars[Bar::right_frequency].position, 90);
  // Position 90 lies 90 of 179 steps above the bottom: 300 * 10^(90/179) is about 954.8, shown as
  // "955 Hz". The comparison allows a small difference, as the two sides may round differently.
  EXPECT_NEAR(static_cast<double>(g.fl), static_cast<double>(LogLaw(90)), 1e-9);
  EXPECT_EQ(g.fr, g.fl);
  EXPECT_EQ(Shown(Control::lblFLeft), "955 Hz");
  EXPECT_EQ(Shown(Control::lblFRight), "955 Hz");

  // The lock starts ticked, so this toggle unticks it.
  model.Toggle(Box::lock);
  EXPECT_FALSE(g.locked_frequencies);
  model.Move(Bar::left_frequency, 1);
  EXPECT_EQ(Position(Bar::right_frequency), 90);
  // Position 1 gives 300 * 10^(179/179), exactly F2, while the right side keeps its place and its
  // text.
  EXPECT_EQ(Shown(Control::lblFLeft), "3000 Hz");
  EXPECT_EQ(Shown(Control::lblFRight), "955 Hz");
}

TEST_F(Controls, LevelsMoveTogetherUnlessIndependentAndShowInWords)
{
  // In phase: either trackbar brings the other, both labels change.
  model.Move(Bar::right_level, 5);
  // Moving the right bar took the left along, so the lock-step works from either side.
  EXPECT_EQ(Position(Bar::left_level), 5);
  EXPECT_EQ(Shown(Control::lblLeftLevel), "-5");
  EXPECT_EQ(Shown(Control::lblRightLevel), "-5");
  EXPECT_EQ(g.left_amplitude, Amplitude(5, 20));

  // Independent: only the moved one; back in phase they keep their steps
  // until a level or the dB steps move, which brings the right to the left.
  model.Select(Group::channels, kChannelsIndependent);
  model.Move(Bar::left_level, 0);
  EXPECT_EQ(Position(Bar::right_level), 5);
  // The label is a minus sign and the step number, hence "-0" at full level.
  EXPECT_EQ(Shown(Control::lblLeftLevel), "-0");
  EXPECT_EQ(g.left_amplitude, 1.0L);
  EXPECT_EQ(g.out_level, out_levels::independent);
  model.Select(Group::channels, kChannelsInPhase);
  // Going back to in phase does not align the bars by itself: left is at 0 and right still at 5.
  // The move of the dB steps below does, and the left one's step wins.
  EXPECT_EQ(Position(Bar::right_level), 5);
  model.Move(Bar::low_power, 10);
  EXPECT_EQ(Position(Bar::right_level), 0);
  // The attenuation text is the steps per 20 dB less 20: 20 gives 0 dB, 10 gives -10 dB and 1
  // gives -19 dB.
  EXPECT_EQ(Shown(Control::lblLeftAttn), "Left Attn: -10 dB");

  // One step of 20 dB at 1 step per 20 dB; a channel switched off is
  // silent and says so, and the attenuation keeps its last text.
  model.Move(Bar::low_power, 1);
  model.Move(Bar::left_level, 1);
  EXPECT_EQ(g.left_amplitude, Amplitude(1, 1));
  EXPECT_EQ(g.right_amplitude, Amplitude(1, 1));
  // The box starts ticked, so this switches the left channel off. Its amplitude becomes exactly 0
  // whatever its bar says.
  model.Toggle(Box::left);
  EXPECT_EQ(g.left_amplitude, 0.0L);
  EXPECT_EQ(Shown(Control::lblLeftLevel), "Off");
  EXPECT_EQ(Shown(Control::lblLeftAttn), "Left Attn: -19 dB");
  model.Move(Bar::low_power, 30);
  EXPECT_EQ(Shown(Control::lblLeftAttn), "Left Attn: -19 dB");
  // The level label counts steps, not dB, so a change in the number of steps per 20 dB leaves it
  // at "-1".
  EXPECT_EQ(Shown(Control::lblRightLevel), "-1");
}

TEST_F(Controls, TheLevelTimerRebuildsOnlyWhatChangedAndClearsTheStatus)
{
  // Its first tick after creation marks both tables stale (nothing built yet).
  model.TimerFired(Clock::level);
  // The clock is one-shot: a tick switches it off, and the next level move switches it on again.
  EXPECT_FALSE(model.TimerEnabled(Clock::level));
  EXPECT_FALSE(shown.timers[Clock::level]);
  EXPECT_EQ(Shown(Control::lblFnow), "");
  // Builds both tables, so that the flags start as true and a false later on can be blamed on a
  // tick.
  g.ValidateLeftTable();
  g.ValidateRightTable();

  // Moved and moved back before it fires: nothing is rebuilt.
  model.Move(Bar::left_level, 13);
  EXPECT_TRUE(model.TimerEnabled(Clock::level));
  model.Move(Bar::left_level, 12);
  // The tick compares the levels with those the tables were built from, not with the last move, so
  // 12 to 13 and back to 12 counts as no change.
  model.TimerFired(Clock::level);
  EXPECT_TRUE(g.left_sine_table_valid);
  EXPECT_TRUE(g.right_sine_table_valid);

  // The right alone, independent: only its table goes stale.
  model.Select(Group::channels, kChannelsIndependent);
  // Makes both tables valid again after the change of channels, so that the checks below see the
  // effect of the right bar alone.
  g.ValidateLeftTable();
  g.ValidateRightTable();
  model.Move(Bar::right_level, 20);
  model.TimerFired(Clock::level);
  EXPECT_TRUE(g.left_sine_table_valid);
  EXPECT_FALSE(g.right_sine_table_valid);

  // Any tick clears the status label, whatever it showed.
  model.Select(Group::mode, kModeLinear);
  EXPECT_EQ(Shown(Control::lblFnow), "linear");
  model.TimerFired(Clock::level);
  EXPECT_EQ(Shown(Control::lblFnow), "");
}

TEST_F(Controls, ARunLocksWhatItReadsAndItsEndGivesItBack)
{
  model.Select(Group::speed, kSpeedSlow);
  // The marker box can be ticked because Slow was chosen first; at the other speeds it is disabled
  // and a toggle does nothing.
  model.Toggle(Box::markers);
  model.btnStartClick();
  // The run counts as running as soon as Start is clicked, before the device has reported that it
  // is open. The button's text waits for that report.
  EXPECT_TRUE(g.sweep_running);
  EXPECT_TRUE(g.do_markers);
  for (Control c : {Control::grpChannels, Control::grpOctaveMarkers, Control::chkOctaveMarker, Control::edtF1,
                    Control::edtF2})
    EXPECT_FALSE(model.Enabled(c));
  EXPECT_EQ(Shown(Control::lblFnow), "300 Hz");
  EXPECT_TRUE(model.Visible(Control::lblFnow));
  // The generator's report that no marker has come yet resets this label, so it shows no frequency
  // from an earlier run.
  EXPECT_EQ(Shown(Control::lblLastMarker), "Last at:");
  // The marker box cannot be clicked while it is locked.
  model.Toggle(Box::markers);
  EXPECT_TRUE(model.Checked(Box::markers));

  host.Deliver(1);  // the open
  EXPECT_EQ(Shown(Control::btnStart), "&STOP");
  model.btnStartClick();  // Stop
  EXPECT_FALSE(g.sweep_running);
  EXPECT_EQ(Shown(Control::btnStart), "&Start");
  EXPECT_FALSE(model.Visible(Control::lblFnow));
  for (Control c : {Control::grpChannels, Control::grpOctaveMarkers, Control::chkOctaveMarker, Control::edtF1,
                    Control::edtF2, Control::gbFrequencyRange, Control::chkLeft})
    EXPECT_TRUE(model.Enabled(c));

  // After a run at a speed without markers, the marker box stays disabled.
  model.Select(Group::speed, kSpeedNoSweep);
  model.btnStartClick();
  host.Deliver(1);
  model.btnStartClick();
  // The end of a run enables what the current speed allows, not simply all that the run had
  // locked.
  EXPECT_FALSE(model.Enabled(Control::chkOctaveMarker));
  EXPECT_TRUE(model.Enabled(Control::edtF1));
}

TEST_F(Controls, PageUpAndDownNudgeAndASpeedEndsTheNudge)
{
  // 33 and 34 are the Windows virtual key codes of Page Up and Page Down. 13 is Enter, which must
  // leave the direction as it was.
  model.btnStartKeyDown(33);
  EXPECT_EQ(g.direction, directions::up);
  model.btnStartKeyDown(34);
  EXPECT_EQ(g.direction, directions::down);
  model.btnStartKeyDown(13);
  EXPECT_EQ(g.direction, directions::down);
  model.Select(Group::speed, kSpeedManual);
  EXPECT_EQ(g.direction, directions::holding);
}

TEST_F(Controls, TheChirpTimerRunsWhileTheBoxIsTickedAndAddsItsRate)
{
  model.Select(Group::speed, kSpeedManual);
  model.SetChirpRate(0.5L);
  model.Toggle(Box::chirp);
  EXPECT_TRUE(model.TimerEnabled(Clock::chirp));
  for (int i = 0; i < 4; ++i)
    model.TimerFired(Clock::chirp);
  // Four ticks of 0.5 add up to 2.0, and 300 Hz becomes 302 Hz. These values are exact in binary,
  // so plain equality holds.
  EXPECT_EQ(g.FChirpCum, 2.0);
  EXPECT_EQ(g.fl, 302.0L);
  EXPECT_EQ(Shown(Control::lblFLeft), "302 Hz");
  // Called directly because the forwarding view drops ShowChirpSum. The second argument replaces
  // the decimal point, so 2.5 reads "2,5".
  model.ChirpSumHeard(2.5, ",");
  EXPECT_EQ(Shown(Control::lblChirpCum), "Cum:2,5");
  model.Toggle(Box::chirp);
  EXPECT_FALSE(model.TimerEnabled(Clock::chirp));
  // Unticking stops the clock and also clears the sum, so the next chirp starts from 0.
  EXPECT_EQ(g.FChirpCum, 0.0);
}

}  // namespace
