// The shape every command line of the program shares, and the settings a
// preset keeps: "--name value" or "--name=value", each option at most once,
// nothing that is not an option.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What an option is to the reader: whether a value follows it; nullopt for
// a name that is no option.
using OptionLookup = std::function<std::optional<bool>(std::string_view name)>;

// Fills `given` (name to value, "" for none); false with `error` one line.
// `unknown` words the refusal of a name that is no option, `takes` what a
// value-taking option takes.
bool SplitArguments(const std::vector<std::string>& args, const OptionLookup& lookup,
                    const std::function<std::string(std::string_view)>& unknown,
                    const std::function<std::string(std::string_view)>& takes,
                    std::map<std::string, std::string>& given, std::string& error);

// The options read, and the first refusal.
struct ArgumentsRead {
  bool Has(const char* name) const { return given.count(name) > 0; }
  const std::string& Value(const char* name) const { return given.at(name); }
  bool Refuse(std::string message)
  {
    error = std::move(message);
    return false;
  }

  std::map<std::string, std::string> given;
  std::string error;
};

// `s` in double quotes, its control characters escaped.
std::string QuotedArgument(std::string_view s);
