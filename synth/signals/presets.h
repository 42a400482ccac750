// A preset of the measurement signals: named settings kept as a small text
// file. The text is a header line and one "name = value" line a setting, the
// names and values as the command line takes them (--name value), so that one
// reader of settings decides what they mean. This file knows only the text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace signals {

using Settings = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kPresetHeader = "# Quorvox signal preset 1";
// Larger than any preset of ours; a bigger file is not one.
constexpr std::size_t kPresetMaxBytes = 16 * 1024;

// The file's text for `settings`, which must be one line each.
std::string PresetText(const Settings& settings);

// The settings of a preset's text, or false with `why` one line: not a
// preset of ours (no header), too long, or a line that is not "name = value",
// a name given twice. Blank lines and "#" comments are passed over.
bool ReadPresetText(std::string_view text, Settings& settings, std::string& why);

// Empty when `name` can name a preset (a file of the same name in the
// presets' folder), else why not in one line.
std::string PresetNameRefusal(std::string_view name);

}  // namespace signals
