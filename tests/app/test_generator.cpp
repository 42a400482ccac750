// The window's memory: all given back at its end, and refused memory told once.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/probe.h"

namespace {

// The count can still be read after the window is gone because the fixture, not the window, owns
// the memory.
TEST(Generator, ReleaseGivesBackEverything)
{
  WindowFixture w;
  w.Open();
  EXPECT_EQ(w.memory.LiveBlocks(), 6);  // two headers, two buffers, two tables
  w.window.reset();
  EXPECT_EQ(w.memory.LiveBlocks(), 0);
}

struct RefusalCase {
  const char* name;
  std::size_t refusedSize;  // requests of this size are refused
  const char* message;
};

TEST(Generator, RefusedMemoryIsToldOnceAndTheWindowStillOpens)
{
  const RefusalCase cases[] = {
      {"output buffers", sizeof(TBuffer), "Failed to get memory for output buffers"},
      {"sine tables", sizeof(TSineTable), "Failed to get memory for sine-wave tables"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture w;
    w.memory.SetRefusal([&](std::size_t bytes) { return bytes == c.refusedSize; });
    TfQuorvox& f = w.Open();
    EXPECT_EQ(w.dialogs.messages, QStringList{QString::fromLatin1(c.message)});
    EXPECT_TRUE(w.EngineState().GeneratorMemoryMissing());
    f.show();
    EXPECT_TRUE(f.isVisible());
    // A table that is not there is never built.
    Generator& g = w.EngineState();
    g.ValidateLeftTable();
    g.ValidateRightTable();
    w.window.reset();
    EXPECT_EQ(w.memory.LiveBlocks(), 0);
  }
}

}  // namespace
