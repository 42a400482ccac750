// The guided speaker check, as a plan of steps: first pulsed pink noise on
// each speaker in turn, to say whether it came from where it should; then,
// for each speaker against the front left one, a band of low noise on both
// in phase and then with that speaker inverted, to say which sounded fuller
// and more centred (the one in phase does when both are wired alike). The
// steps and the summary's text; who plays them and asks is a view's.
#pragma once

#include <string>
#include <vector>

#include "synth/signals/signal.h"

namespace signals {

// "Front left" and so on, in the outputs' order.
const char* SpeakerName(int output);

struct CheckStep {
  enum class Kind { where, in_phase, inverted } kind = Kind::where;
  int speaker = 0;      // the output the step is about
  Request request;            // what plays, on `outputs` outputs
  unsigned invert = 0;  // bit i: output i plays with its sign turned
  int pulses = 1;       // played so many times, `gap_ms` apart
  double gap_ms = 0;
  std::string announce = {};  // what the step says, shown and read out
  std::string question = {};
};

// The check of `outputs` outputs (2 to 8) at the rate and level of `base`;
// empty for another count.
std::vector<CheckStep> SpeakerCheckPlan(int outputs, const Request& base);

// A person's answers: for a `where` step, whether it came from there; for
// each speaker's pair, which of the two sounded fuller.
enum class Fuller { in_phase, inverted, same };
struct CheckAnswers {
  std::vector<bool> heard_there;  // one an output
  std::vector<Fuller> fuller;     // one an output; the front left's unused
};

// A few lines, one a speaker, with what to look at.
std::string SpeakerCheckSummary(int outputs, const CheckAnswers& answers);

}  // namespace signals
