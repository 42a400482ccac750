/*
 * Keeps each preset as one file in a folder the caller passes, normally the one PresetFolder finds
 * in the environment. Saving checks the name, writes a temporary file and renames it over the real
 * one. Loading parses the text and then tries the settings as a request before handing them out.
 * File system errors come back as error codes and are turned into `why`.
 */
#include "engine/presets_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/signal_settings.h"
#include "synth/numtext.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".preset";

fs::path FileOf(const std::string& folder, const std::string& name)
{
  // Names and folders are UTF-8 throughout; u8path keeps Windows from reading them in its own code
  // page.
  return fs::u8path(folder) / fs::u8path(name + kExtension);
}

std::string Utf8(const fs::path& p)
{
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

std::string Named(const std::string& name) { return "preset \"" + Printable(name) + "\""; }

}  // namespace

std::string PresetFolder()
{
#ifdef _WIN32
  const char* appdata = std::getenv("APPDATA");
  if (!appdata || !*appdata)
    return {};
  return Utf8(fs::u8path(appdata) / "Quorvox" / "presets");
#else
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over, and HOME decides.
  if (config && *config == '/')
    return (fs::path(config) / "quorvox" / "presets").string();
  const char* home = std::getenv("HOME");
  if (!home || !*home)
    return {};
  return (fs::path(home) / ".config" / "quorvox" / "presets").string();
#endif
}

std::vector<std::string> PresetNames(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code ec;
  // A missing folder sets `ec` at once, so the list stays empty. Increment sets `ec` afresh, so an
  // entry whose type cannot be read is merely skipped.
  for (fs::directory_iterator it(fs::u8path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // A temporary left behind ends in .part, so it is not listed.
    if (p.extension() == kExtension && it->is_regular_file(ec))
      names.push_back(Utf8(p.stem()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool SavePreset(const std::string& folder, const std::string& name, const signals::Settings& settings,
                std::string& why)
{
  // Judged before the name becomes part of a path.
  if (const std::string refusal = signals::PresetNameRefusal(name); !refusal.empty()) {
    why = refusal;
    return false;
  }
  if (folder.empty()) {
    why = "no configuration folder to keep presets in (HOME is not set)";
    return false;
  }
  std::error_code ec;
  fs::create_directories(fs::u8path(folder), ec);
  const fs::path file = FileOf(folder, name);
  // In the same folder, so the rename stays within one file system and the old preset remains
  // until the new one is complete.
  const fs::path temporary = fs::u8path(folder) / fs::u8path("." + name + kExtension + ".part");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << signals::PresetText(settings);
    out.close();
    // Tested after the close, since buffered bytes may fail only when flushed.
    if (!out) {
      fs::remove(temporary, ec);
      why = "could not write " + Named(name) + " in " + folder;
      return false;
    }
  }
  fs::rename(temporary, file, ec);
  if (ec) {
    fs::remove(temporary, ec);
    why = "could not write " + Named(name) + " in " + folder;
    return false;
  }
  return true;
}

bool LoadPreset(const std::string& folder, const std::string& name, signals::Settings& settings, std::string& why)
{
  std::ifstream in(FileOf(folder, name), std::ios::binary);
  if (!in) {
    why = "could not read " + Named(name);
    return false;
  }
  std::string text;
  // One byte over the limit, so an overlong file still shows as too long without being read whole.
  text.resize(signals::kPresetMaxBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  signals::Settings read;
  std::string reason;
  if (!signals::ReadPresetText(text, read, reason)) {
    why = Named(name) + " " + reason;
    return false;
  }
  signals::Request request;
  // The request is only a trial and is dropped; `settings` is assigned after both checks, so a
  // failure leaves the caller's as they were.
  if (!RequestOfSettings(read, request, reason)) {
    why = Named(name) + " is damaged: " + reason;
    return false;
  }
  settings = std::move(read);
  return true;
}

bool DeletePreset(const std::string& folder, const std::string& name, std::string& why)
{
  std::error_code ec;
  // remove also returns false for a file that is not there, so deleting a missing preset counts as
  // a failure.
  if (!fs::remove(FileOf(folder, name), ec)) {
    why = "could not delete " + Named(name);
    return false;
  }
  return true;
}
