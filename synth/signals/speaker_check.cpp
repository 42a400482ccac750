/*
 * Builds the step list of a speaker check and turns the listener's answers into text. The plan
 * puts the single-speaker steps first, then two steps for each speaker paired with output 0, so n
 * outputs give 3n - 2 steps: 22 for eight. Nothing is played or kept between calls; the caller
 * runs the steps in order and collects the answers by output index, which the summary reads back.
 */
#include "synth/signals/speaker_check.h"

namespace signals {

namespace {

constexpr const char* kNames[kMaxOutputs] = {"Front left", "Front right", "Front centre", "Subwoofer (LFE)",
                                             "Back left",  "Back right",  "Side left",    "Side right"};

std::string Lower(std::string s)
{
  // Only the first letter changes, so that "Subwoofer (LFE)" becomes "subwoofer (LFE)" inside a
  // sentence.
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z')
    s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

// The index is not checked: `output` must be 0 to kMaxOutputs - 1.
const char* SpeakerName(int output) { return kNames[output]; }

std::vector<CheckStep> SpeakerCheckPlan(int outputs, const Request& base)
{
  std::vector<CheckStep> plan;
  if (outputs < 2 || outputs > kMaxOutputs)
    return plan;
  Request request = base;
  request.outputs = outputs;
  request.freqs.clear();
  request.seed = 1;
  request.dither = false;  // so that a pair is one noise, exactly, turned or not

  // Half-second pulses of pink noise, three to a speaker.
  for (int i = 0; i < outputs; ++i) {
    CheckStep step;
    step.speaker = i;
    step.request = request;
    step.request.name = "pink";
    step.request.seconds = 0.5;
    step.request.fade_ms = 20;
    step.request.on = 1u << i;
    step.pulses = 3;
    step.gap_ms = 250;
    step.announce = kNames[i];
    step.question = std::string("Did the sound come from the ") + Lower(kNames[i]) + " speaker?";
    plan.push_back(step);
  }
  // Brown noise: its power lies low, where a speaker wired the wrong way
  // round against another cancels most.
  for (int i = 1; i < outputs; ++i)
    for (const CheckStep::Kind kind : {CheckStep::Kind::in_phase, CheckStep::Kind::inverted}) {
      CheckStep step;
      step.kind = kind;
      step.speaker = i;
      step.request = request;
      step.request.name = "brown";
      step.request.seconds = 2;
      step.request.fade_ms = 50;
      // Output 0 is the reference in each pair: for i = 2 the mask is 5, and the inverted step
      // turns bit 4 alone.
      step.request.on = 1u | (1u << i);
      step.invert = kind == CheckStep::Kind::inverted ? 1u << i : 0;
      const std::string pair = std::string(kNames[i]) + " with front left";
      step.announce = kind == CheckStep::Kind::in_phase ? pair + ", A: in phase"
                                                        : pair + ", B: " + Lower(kNames[i]) + " inverted";
      step.question = "Which sounded fuller and more centred, A or B?";
      plan.push_back(step);
    }
  return plan;
}

// `outputs` must not exceed kMaxOutputs, as it indexes the names unchecked.
std::string SpeakerCheckSummary(int outputs, const CheckAnswers& answers)
{
  std::string text = "Speaker check of " + std::to_string(outputs) + " outputs\n";
  for (int i = 0; i < outputs; ++i) {
    const auto index = static_cast<std::size_t>(i);
    text += kNames[i];
    text += ": ";
    // Answers may stop short: a missing one here counts as not heard, while a missing `fuller`
    // leaves its remark out.
    const bool there = index < answers.heard_there.size() && answers.heard_there[index];
    text += there ? "heard from its place" : "NOT heard from its place: check its cable and the channel order";
    if (i > 0 && index < answers.fuller.size()) {
      switch (answers.fuller[index]) {
      case Fuller::in_phase: text += "; in phase with front left"; break;
      case Fuller::inverted: text += "; fuller inverted: its wiring is reversed against front left"; break;
      case Fuller::same: text += "; no difference heard against front left"; break;
      }
    }
    text += "\n";
  }
  return text;
}

}  // namespace signals
