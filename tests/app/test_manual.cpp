// The manual page against the program: it describes every option --help
// lists and no other, every exit code, and examples the program accepts.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace {

// The manual's source, as it is edited.
std::vector<std::string> ManualLines()
{
  // A file that cannot be opened gives an empty list, not an error, so a caller has to notice that
  // for itself.
  std::ifstream in(QUORVOX_MANUAL);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// A roff line as a reader sees it: "\-" is a hyphen, font changes vanish.
std::string Plain(const std::string& line)
{
  QString plain = QString::fromStdString(line);
  // Font changes must be gone before options are looked for: "\fB\-\-help\fR" turns into
  // "\fB--help\fR" and then "--help". Left in, the "B" would touch the hyphens and LongOptions
  // would pass over the option.
  plain.replace(QStringLiteral("\\-"), QStringLiteral("-"));
  plain.replace(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")), QString());
  plain.replace(QStringLiteral("\\~"), QStringLiteral(" "));
  return plain.toStdString();
}

// An option counts only at the start of the text or after a character that is no letter, digit or
// hyphen: "a--b" gives nothing, "--name=x" gives "--name". A newline is such a character, so
// options that begin a later line are found too.
std::set<std::string> LongOptions(const std::string& text)
{
  static const QRegularExpression option(QStringLiteral(R"((?:^|[^A-Za-z0-9-])(--[a-z0-9][a-z0-9-]*))"));
  std::set<std::string> found;
  for (const QRegularExpressionMatch& m : option.globalMatch(QString::fromStdString(text)))
    found.insert(m.captured(1).toStdString());
  return found;
}

TEST(Manual, DescribesEveryOptionOfHelpAndNoOther)
{
  const std::vector<std::string> lines = ManualLines();
  ASSERT_FALSE(lines.empty()) << "cannot read " << QUORVOX_MANUAL;
  // Comments do not count, nor another program's command (".B pulseaudio \-\-start").
  static const QRegularExpression other(QStringLiteral(R"(^\.B[RI]? (?!quorvox )[a-z][a-z0-9-]* \\-)"));
  std::string manual;
  // Both filters look for roff's own backslashes, so they need the raw line, and Plain comes after
  // them. The newline put back keeps the last word of one line from running into the first of the
  // next.
  for (const std::string& line : lines)
    if (line.rfind(".\\\"", 0) != 0 && !other.match(QString::fromStdString(line)).hasMatch())
      manual += Plain(line) + "\n";

  const std::set<std::string> in_help = LongOptions(HelpText());
  const std::set<std::string> in_manual = LongOptions(manual);
  // An empty set would let the first loop below pass without checking anything.
  ASSERT_FALSE(in_help.empty());
  for (const std::string& o : in_help)
    EXPECT_TRUE(in_manual.count(o)) << o << " is in quorvox --help (panel/cli.cpp) but not in the manual page ("
                                    << QUORVOX_MANUAL << ")";
  for (const std::string& o : in_manual)
    EXPECT_TRUE(in_help.count(o)) << o << " is in the manual page (" << QUORVOX_MANUAL
                                  << ") but not in quorvox --help (panel/cli.cpp)";
}

TEST(Manual, NamesEveryExitCode)
{
  static const QRegularExpression code(QStringLiteral(R"(^\.B ([0-9]+)$)"));
  std::set<int> described;
  bool in_section = false;
  for (const std::string& line : ManualLines()) {
    // Every section heading sets or clears the flag, so a bold number alone on a line in another
    // section is not taken for an exit code.
    if (line.rfind(".SH", 0) == 0) {
      in_section = line == ".SH EXIT STATUS";
    } else if (in_section) {
      const QRegularExpressionMatch m = code.match(QString::fromStdString(line));
      if (m.hasMatch())
        described.insert(m.captured(1).toInt());
    }
  }
  // Comparing whole sets catches a code the page leaves out as well as one it invents.
  EXPECT_EQ(described, (std::set<int>{kExitDone, kExitFailed, kExitBadInput, kExitInterrupted}));
}

TEST(Manual, ExamplesAreAccepted)
{
  std::vector<std::vector<std::string>> examples;
  bool in_example = false;
  for (const std::string& line : ManualLines()) {
    if (line == ".EX" || line == ".EE") {
      in_example = line == ".EX";
      continue;
    }
    if (!in_example)
      continue;
    // The program's own command: up to a pipe into another.
    std::istringstream words(Plain(line));
    // Words are split at white space alone, so quotes mean nothing here and a pipe ends the
    // command only when it stands as a word by itself.
    std::vector<std::string> args;
    for (std::string w; words >> w && w != "|";)
      args.push_back(w);
    // A blank line inside an example stops the test here, before front() is called on an empty
    // list.
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.front(), "quorvox") << line;
    examples.emplace_back(args.begin() + 1, args.end());
  }
  // Were the example markers no longer recognised, the loop below would have nothing to refuse and
  // would pass.
  EXPECT_GE(examples.size(), 3u);
  for (const std::vector<std::string>& args : examples) {
    const Command c = ReadCommandLine(args);
    std::string shown;
    for (const std::string& a : args)
      shown += " " + a;
    EXPECT_NE(c.action, Action::refuse) << "quorvox" << shown << ": " << c.error;
  }
}

}  // namespace
