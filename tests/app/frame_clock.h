// Time in whole ticks that passes only through AdvanceTo: a render through
// the window runs its timers on the audio it has made (ticks are frames),
// so a timer fires where a listener would have heard it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "controls/timer.h"

class FrameClock final : public TimerClock {
public:
  explicit FrameClock(std::int64_t ticks_per_second) : ticks_per_second_(ticks_per_second) {}
  ~FrameClock()  // its timers go back to the wall clock
  {
    const std::vector<Entry> entries = entries_;
    for (const Entry& e : entries)
      e.timer->RunOn(nullptr);
  }
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  std::int64_t Now() const { return now_; }
  // Ticks from now until the earliest armed timer is due; -1 when none is.
  std::int64_t UntilNextDue() const
  {
    const Entry* next = NextDueBy(INT64_MAX);
    return next ? std::max<std::int64_t>(next->due - now_, 0) : -1;
  }
  // Moves the clock on to `ticks`, raising every timer whose due time it
  // passes, in the order they fall due (a timer due at `ticks` included).
  // Each Timer handler runs with Now() at that timer's due time.
  void AdvanceTo(std::int64_t ticks)
  {
    while (Entry* e = NextDueBy(ticks)) {
      now_ = std::max(now_, e->due);
      // Armed for its next interval before the handler runs, which may
      // disable or re-time it.
      e->due += TicksFor(e->timer->Interval());
      e->armed = ++armings_;
      emit e->timer->Timer();
    }
    now_ = std::max(now_, ticks);
  }

  void Armed(TTimer& timer) override
  {
    Entry& e = Of(timer);
    e.running = true;
    e.due = now_ + TicksFor(timer.Interval());
    e.armed = ++armings_;
  }
  void Disarmed(TTimer& timer) override { Of(timer).running = false; }
  void Left(TTimer& timer) override
  {
    std::erase_if(entries_, [&](const Entry& e) { return e.timer == &timer; });
  }

private:
  struct Entry {
    TTimer* timer;
    bool running = false;
    std::int64_t due = 0;
    std::uint64_t armed = 0;  // breaks ties of due
  };

  std::int64_t TicksFor(int ms) const { return (static_cast<std::int64_t>(ms) * ticks_per_second_ + 999) / 1000; }

  Entry& Of(TTimer& timer)
  {
    for (Entry& e : entries_)
      if (e.timer == &timer)
        return e;
    return entries_.emplace_back(Entry{&timer});
  }

  Entry* NextDueBy(std::int64_t ticks) const
  {
    const Entry* next = nullptr;
    for (const Entry& e : entries_) {
      if (!e.running || e.due > ticks)
        continue;
      if (!next || e.due < next->due || (e.due == next->due && e.armed < next->armed))
        next = &e;
    }
    return const_cast<Entry*>(next);
  }

  std::int64_t ticks_per_second_;
  std::int64_t now_ = 0;
  std::uint64_t armings_ = 0;
  std::vector<Entry> entries_;
};
