/*
 * Reads the arguments once from left to right into a map and stops at the first refusal, keeping
 * what was read until then. The caller's `lookup` decides which names exist and which take a
 * value.
 */
#include "engine/arguments.h"

#include "synth/numtext.h"

std::string QuotedArgument(std::string_view s)
{
  std::string q(1, '"');
  q.append(Printable(s));
  q.push_back('"');
  return q;
}

bool SplitArguments(const std::vector<std::string>& args, const OptionLookup& lookup,
                    const std::function<std::string(std::string_view)>& unknown,
                    const std::function<std::string(std::string_view)>& takes,
                    std::map<std::string, std::string>& given, std::string& error)
{
  const auto refuse = [&](std::string message) {
    error = std::move(message);
    return false;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.size() < 3 || arg.substr(0, 2) != "--")
      return refuse("unexpected argument " + QuotedArgument(arg) + "; quorvox --help lists the options");
    std::string_view name = arg.substr(2);
    std::optional<std::string> value;
    // Only the first '=' splits: "--a=b=c" gives "a" the value "b=c", and "--a=" gives an empty
    // value, which still counts as one.
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    const std::optional<bool> has_value = lookup(name);
    if (!has_value)
      return refuse(unknown(name));
    // A value may start with one '-' (a negative level), not with two.
    if (*has_value && !value) {
      // A value that starts with "--" can only be given after '='.
      if (i + 1 == args.size() || args[i + 1].rfind("--", 0) == 0)
        return refuse("--" + std::string(name) + " needs a value: " + takes(name));
      value = args[++i];
    }
    if (!*has_value && value)
      return refuse("--" + std::string(name) + " takes no value");
    // `given` is not cleared here, so an entry the caller left in it also counts as the first.
    if (given.count(std::string(name)))
      return refuse("--" + std::string(name) + " is given twice");
    given[std::string(name)] = value.value_or(std::string());
  }
  return true;
}
