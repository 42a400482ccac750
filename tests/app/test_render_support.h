// Renders in this process and as the program, and WAV files read back.
#pragma once

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/file_render.h"
#include "engine/classic_render.h"

namespace rendertest {

struct Wav {
  bool read = false;
  SF_INFO info{};
  std::vector<std::int16_t> samples;  // interleaved, left first
  std::size_t Frames() const { return samples.size() / 2; }
};

inline Wav ReadWav(const QString& path)
{
  Wav wav;
  SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &wav.info);
  if (!f)
    return wav;
  wav.samples.resize(static_cast<std::size_t>(wav.info.frames) * static_cast<std::size_t>(wav.info.channels));
  wav.read = sf_readf_short(f, wav.samples.data(), wav.info.frames) == wav.info.frames;
  sf_close(f);
  return wav;
}

struct Rendered {
  int code = -1;
  std::vector<std::string> lines;  // what it said
};

// Reads the command line as the program would and renders here.
inline Rendered RenderHere(const std::vector<std::string>& args)
{
  Rendered r;
  const Command c = ReadCommandLine(args);
  if (c.action != Action::render) {
    ADD_FAILURE() << "not a render: " << c.error;
    return r;
  }
  r.code = ExitCodeOf(Render(c.render, RenderOutput{[&](const std::string& line) { r.lines.push_back(line); }}));
  return r;
}

struct Run {
  int code = -1;  // -1: it did not finish in time, or crashed
  QByteArray out;
  QByteArray err;
  QStringList ErrLines() const { return QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// The environment of a machine with no display and no sound server (named,
// so that no client starts one of its own).
inline QProcessEnvironment Headless()
{
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QLatin1String(name));
  env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/quorvox-test-no-server"));
  return env;
}

// Runs `program` (the program itself unless given) in `dir`.
inline Run RunIn(const QString& dir, const QStringList& args, const QProcessEnvironment& env = Headless(),
                 const QString& program = QStringLiteral(QUORVOX_PROGRAM))
{
  Run run;
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(dir);
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
    p.kill();
    p.waitForFinished();
    return run;
  }
  run.code = p.exitCode();
  run.out = p.readAllStandardOutput();
  run.err = p.readAllStandardError();
  return run;
}

// Every entry of a directory, hidden ones included.
inline QStringList Entries(const QString& dir)
{
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace rendertest
