// The speaker check's plan: which outputs each step sounds on, which it
// turns, and what it announces.
#include <gtest/gtest.h>

#include "synth/signals/speaker_check.h"

namespace {

// Indexed by output number, the same i that sets bit i in the on and invert masks; a plan for n
// outputs uses the first n names.
const char* const kSaid[8] = {"Front left", "Front right", "Front centre", "Subwoofer (LFE)",
                              "Back left",  "Back right",  "Side left",    "Side right"};
// The forms used inside a sentence. They are spelled out because lower-casing kSaid would also
// turn LFE into lfe.
const char* const kLower[8] = {"front left", "front right", "front centre", "subwoofer (LFE)",
                               "back left",  "back right",  "side left",    "side right"};

}  // namespace

TEST(SpeakerCheck, EachSpeakerAloneThenEachAgainstFrontLeftInPhaseAndInverted)
{
  signals::Request base;
  base.dbfs = -24;
  for (int n = 2; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const std::vector<signals::CheckStep> plan = signals::SpeakerCheckPlan(n, base);
    // n solo steps, then two for each output but front left: 4 steps for n = 2, 22 for n = 8. It
    // must be an ASSERT, as the loops below index the plan by this count.
    ASSERT_EQ(plan.size(), static_cast<std::size_t>(n + 2 * (n - 1)));
    for (int i = 0; i < n; ++i) {
      const signals::CheckStep& s = plan[static_cast<std::size_t>(i)];
      EXPECT_EQ(s.kind, signals::CheckStep::Kind::where);
      EXPECT_EQ(s.speaker, i);
      EXPECT_EQ(s.request.name, "pink");
      EXPECT_EQ(s.request.outputs, n);
      EXPECT_EQ(s.request.on, 1u << i);
      EXPECT_EQ(s.invert, 0u);
      EXPECT_EQ(s.request.dbfs, -24);
      EXPECT_GT(s.pulses, 1);
      EXPECT_EQ(s.announce, kSaid[i]);
      EXPECT_EQ(s.question, std::string("Did the sound come from the ") + kLower[i] + " speaker?");
    }
    for (int i = 1; i < n; ++i) {
      // The pairs start after the n solo steps, A before B: with n = 3, output 2 has steps 5 and
      // 6, the last of 7.
      const signals::CheckStep& a = plan[static_cast<std::size_t>(n + 2 * (i - 1))];
      const signals::CheckStep& b = plan[static_cast<std::size_t>(n + 2 * (i - 1) + 1)];
      EXPECT_EQ(a.kind, signals::CheckStep::Kind::in_phase);
      EXPECT_EQ(b.kind, signals::CheckStep::Kind::inverted);
      for (const signals::CheckStep* s : {&a, &b}) {
        EXPECT_EQ(s->speaker, i);
        EXPECT_EQ(s->request.on, 1u | (1u << i));
        EXPECT_FALSE(s->request.dither);  // one noise on both, exactly
      }
      // With the same seed and the same outputs on, A and B differ in the inversion, so that is
      // what the listener compares.
      EXPECT_EQ(a.request.seed, b.request.seed);
      EXPECT_EQ(a.invert, 0u);
      EXPECT_EQ(b.invert, 1u << i);
      EXPECT_EQ(a.announce, std::string(kSaid[i]) + " with front left, A: in phase");
      EXPECT_EQ(b.announce, std::string(kSaid[i]) + " with front left, B: " + kLower[i] + " inverted");
    }
  }
  // Counts just outside 2 to 8 give an empty plan.
  EXPECT_TRUE(signals::SpeakerCheckPlan(1, base).empty());
  EXPECT_TRUE(signals::SpeakerCheckPlan(9, base).empty());
}

TEST(SpeakerCheck, TheSummaryNamesWhatToLookAt)
{
  signals::CheckAnswers answers;
  // Both lists go by output number. Front left is the reference, so its entry in fuller adds
  // nothing to its line; output 1 fails both checks, and its line joins the two findings with a
  // semicolon.
  answers.heard_there = {true, false, true};
  answers.fuller = {signals::Fuller::same, signals::Fuller::inverted, signals::Fuller::in_phase};
  EXPECT_EQ(signals::SpeakerCheckSummary(3, answers),
            "Speaker check of 3 outputs\n"
            "Front left: heard from its place\n"
            "Front right: NOT heard from its place: check its cable and the channel order; fuller inverted: its "
            "wiring is reversed against front left\n"
            "Front centre: heard from its place; in phase with front left\n");
}
