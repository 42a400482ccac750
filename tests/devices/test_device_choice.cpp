// What --device picks among the outputs of several sound systems: exactly
// one device, or one line saying why not. Partial names that fit more than
// one output are refused rather than guessed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unicode/uvernum.h>

#include <cstdlib>

#include "devices/device_choice.h"

namespace {

// A desktop with a PulseAudio server (its monitor is an input and so not
// listed), a JACK server and ALSA's plugin devices.
std::vector<OutputDevice> Listed()
{
  std::vector<OutputDevice> devices = {
      {"pulse", 1, "Null Output", true, false},
      {"pulse", 2, "USB Audio CODEC Analog Stereo", false, false},
      {"jack", 0, "system", true, false},
      {"jack", 3, "recorder", false, false},
      {"alsa", 0, "default", true, false},
      {"alsa", 1, "hw:CODEC,0", false, false},
  };
  MarkDesktopDefault(devices);
  return devices;
}

TEST(DeviceChoice, PicksExactlyOneOutputOrSaysWhy)
{
  const std::vector<OutputDevice> devices = Listed();
  struct Case {
    const char* asked;
    int listed;           // position in the listing; -1: refused
    const char* refusal;  // the start of the line when refused
  };
  const Case cases[] = {
      {"", 0, ""},                  // the desktop's default
      {"3", 3, ""},                 // the listing's index
      {"jack:3", 3, ""},
      {"alsa:3", -1, "--device alsa:3 names no output device"},
      {"9", -1, "--device 9 names no output device"},
      {"null", 0, ""},              // part of a name, any case
      {"NULL OUT", 0, ""},
      {"system", 2, ""},
      {"jack:system", 2, ""},
      {"JACK:system", 2, ""},
      {"alsa:default", 4, ""},
      {"default", 4, ""},
      {"jack:", 2, ""},             // a system alone: its own default
      {"alsa:", 4, ""},
      {"codec", -1, "--device codec names 2 output devices (\"pulse:USB Audio CODEC Analog Stereo\", \"alsa:hw:CODEC,0\")"},
      {"pulse:codec", 1, ""},
      {"hw:CODEC,0", 5, ""},        // a colon inside a name is no system
      {"hw:codec", 5, ""},
      {"oss:default", -1, "--device oss:default: no sound system is called \"oss\"; quorvox knows pulse, jack or alsa"},
      {"pulse:system", -1, "--device pulse:system names no output device"},
      {"monitor", -1, "--device monitor names no output device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const DeviceChoice choice = ChooseOutputDevice(devices, c.asked);
    if (c.listed < 0) {
      EXPECT_EQ(choice.device, nullptr);
      EXPECT_EQ(choice.error.rfind(c.refusal, 0), 0u) << choice.error;
      EXPECT_EQ(choice.error.find('\n'), std::string::npos);
    } else {
      EXPECT_EQ(choice.device, &devices[static_cast<std::size_t>(c.listed)]) << choice.error;
    }
  }
}

// Names in any case by Unicode's folding, whichever way accents are written.
TEST(DeviceChoice, NamesMatchInAnyCaseOfAnyScript)
{
  std::vector<OutputDevice> devices = {
      {"pulse", 1, "Écouteurs_Kopfhörer", true, false},
      {"pulse", 2, "ΗΧΕΊΑ Σαλονιού", false, false},
      {"alsa", 0, "default", true, false},
  };
  MarkDesktopDefault(devices);
  const struct {
    const char* asked;
    int listed;
  } cases[] = {
      {"KOPFHÖRER", 0},         {"kopfhörer", 0},    {"écouteurs", 0},
      {"E\u0301COUTEURS", 0},   // É as E and a combining accent
      {"ηχεία", 1},             {"ΣΑΛΟΝΙΟΎ", 1},     {"σαλονιου", -1},  // accents count
      {"KOPFHORER", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const DeviceChoice choice = ChooseOutputDevice(devices, c.asked);
    if (c.listed < 0)
      EXPECT_EQ(choice.device, nullptr);
    else
      EXPECT_EQ(choice.device, &devices[static_cast<std::size_t>(c.listed)]) << choice.error;
  }
}

// A system that did not answer may hold the output meant, and leaving it
// out moves the numbers of the systems after it: such a choice is refused
// with its name, never found elsewhere.
TEST(DeviceChoice, ASystemThatDidNotAnswerIsNamedNotReplaced)
{
  std::vector<OutputDevice> devices = Listed();
  devices.erase(devices.begin(), devices.begin() + 2);  // PulseAudio is frozen
  MarkDesktopDefault(devices);
  const std::vector<std::string> pulse = {"pulse"};
  const struct {
    const char* asked;
    int listed;
    const char* refusal;
  } cases[] = {
      {"0", -1, "--device 0: pulse did not answer within 3 s, so the listing's numbers are not those it had"},
      {"jack:0", -1, "--device jack:0: pulse did not answer within 3 s"},
      {"pulse", -1, "--device pulse: pulse did not answer within 3 s"},
      {"pulse:", -1, "--device pulse:: pulse did not answer within 3 s"},
      {"pulse:null", -1, "--device pulse:null: pulse did not answer within 3 s"},
      {"null", -1, "--device null: pulse did not answer within 3 s"},
      {"system", -1, "--device system: pulse did not answer within 3 s and may hold another such output; for "
                     "jack:system, give --device jack:system"},
      {"jack:system", 0, ""},
      {"jack:", 0, ""},
      {"alsa:default", 2, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const DeviceChoice choice = ChooseOutputDevice(devices, c.asked, pulse);
    if (c.listed < 0) {
      EXPECT_EQ(choice.device, nullptr);
      EXPECT_EQ(choice.error.rfind(c.refusal, 0), 0u) << choice.error;
    } else {
      EXPECT_EQ(choice.device, &devices[static_cast<std::size_t>(c.listed)]) << choice.error;
    }
  }
  // The last system frozen moves no number before it.
  std::vector<OutputDevice> no_alsa = Listed();
  no_alsa.resize(4);
  EXPECT_EQ(ChooseOutputDevice(no_alsa, "3", {"alsa"}).device, &no_alsa[3]);
  EXPECT_EQ(ChooseOutputDevice(no_alsa, "4", {"alsa"}).device, nullptr);
}

// ICU's tables come in with the first name folded, not with an index, a
// whole name or a system: a program that matches no name never maps them.
TEST(DeviceChoice, UnicodeTablesAreMappedOnlyToMatchAPartOfAName)
{
  // A process of its own, started afresh, where nothing has folded yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto mapped = [] {
          return ::dlopen("libicuuc.so." U_ICU_VERSION_SHORT, RTLD_LAZY | RTLD_NOLOAD) != nullptr;
        };
        const std::vector<OutputDevice> devices = Listed();
        int step = 1;
        for (const char* whole : {"", "3", "jack:", "jack:system", "hw:CODEC,0"}) {
          if (!ChooseOutputDevice(devices, whole).device || mapped())
            std::_Exit(step);
          ++step;
        }
        if (ChooseOutputDevice(devices, "NULL").device != &devices[0] || !mapped())
          std::_Exit(step);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DeviceChoice, DesktopDefaultIsTheFirstServingSystemsOwn)
{
  std::vector<OutputDevice> devices = Listed();
  ASSERT_NE(MarkDesktopDefault(devices), nullptr);
  EXPECT_EQ(std::count_if(devices.begin(), devices.end(), [](const auto& d) { return d.is_default; }), 1);
  EXPECT_TRUE(devices[0].is_default) << "PulseAudio (or PipeWire) serves the desktop";

  // Without a sound server JACK wins, and without JACK bare ALSA.
  std::vector<OutputDevice> no_server(devices.begin() + 2, devices.end());
  EXPECT_EQ(MarkDesktopDefault(no_server)->name, "system");
  std::vector<OutputDevice> bare(devices.begin() + 4, devices.end());
  EXPECT_EQ(MarkDesktopDefault(bare)->name, "default");

  std::vector<OutputDevice> none;
  EXPECT_EQ(MarkDesktopDefault(none), nullptr);
  EXPECT_EQ(ChooseOutputDevice(none, "").error, "no output devices found");
}

}  // namespace
