// A render's target that is no file to replace but something to write to
// as it stands, as "-" writes standard output: a pipe, a FIFO, a device
// such as /dev/null, or a name like /dev/stdout for one of these.
#pragma once

#include <string>

struct StreamTarget {
  int fd = -1;         // -1: the target is a file's name (or names nothing yet)
  bool owned = false;  // opened here: its owner closes it
  std::string error;   // set where it cannot be written
};

StreamTarget OpenStreamTarget(const std::string& path);

// Whether `path` is a link to this process's standard output, as
// /dev/stdout and /dev/fd/1 are, which a render writes as "-".
bool LinksToStandardOutput(const std::string& path);
