/*
 * Turns a length into frames, finds settings that contradict each other, and reads settings back
 * from the window's controls. What SettingsOfControls returns has not been through
 * SettingsRefusal; that check is the caller's.
 */
#include "engine/render_settings.h"

#include <cmath>

#include "engine/controls_model.h"

std::optional<std::uint64_t> RenderFrames(double seconds)
{
  // The range is tested before the cast below, so the cast cannot overflow. Half a frame rounds to
  // 0 and is refused, as is a negative length.
  if (!std::isfinite(seconds) || seconds > kMaxRenderSeconds || std::nearbyint(seconds * 44100.0) < 1)
    return std::nullopt;
  return static_cast<std::uint64_t>(std::nearbyint(seconds * 44100.0));
}

std::string SettingsRefusal(const RenderSettings& s)
{
  // Only two given levels can clash: left 3 with right 5 is refused in phase, left 3 alone passes.
  if (s.channels != kChannelsIndependent && s.left_level && s.right_level && *s.left_level != *s.right_level)
    return "the levels differ (left " + std::to_string(*s.left_level) + ", right " + std::to_string(*s.right_level) +
           ") but --channels " + kChannelItems[s.channels].setting +
           " moves them together; add --channels independent or give one level";
  // The speed is not looked at: differing positions are refused at any speed while the lock is on.
  if (!s.unlock && s.manual_left && s.manual_right && *s.manual_left != *s.manual_right)
    return "the manual positions differ (left " + std::to_string(*s.manual_left) + ", right " +
           std::to_string(*s.manual_right) +
           ") but the locked frequencies move together; add --unlock or give one position";
  return std::string();
}

RenderSettings SettingsOfControls(const ControlsModel& model)
{
  using controls::Bar;
  using controls::Box;
  using controls::Group;
  RenderSettings s;
  s.channels = model.Item(Group::channels);
  s.range = model.Item(Group::range);
  s.f1 = model.EditText(controls::Edit::f1);
  s.f2 = model.EditText(controls::Edit::f2);
  s.mode = model.Item(Group::mode);
  // Read before the markers and the manual positions, which are taken only at the speed that
  // offers them.
  s.speed = model.Item(Group::speed);
  // Controls the speed leaves disabled keep what a fresh window holds.
  s.markers = s.speed == kSpeedSlow && model.Checked(Box::markers);
  s.db_steps = model.BarOf(Bar::low_power).position;
  s.left_level = model.BarOf(Bar::left_level).position;
  s.right_level = model.BarOf(Bar::right_level).position;
  // The boxes say which side sounds, the settings which is silent, hence the negation.
  s.left_off = !model.Checked(Box::left);
  s.right_off = !model.Checked(Box::right);
  if (s.speed == kSpeedManual) {
    s.unlock = !model.Checked(Box::lock);
    s.manual_left = model.BarOf(Bar::left_frequency).position;
    s.manual_right = model.BarOf(Bar::right_frequency).position;
  }
  if (model.Checked(Box::chirp))
    s.chirp = model.ChirpRate();
  return s;
}
