// Removes a named temporary file if the process is ended from outside (a
// signal; on Windows Ctrl+C, Ctrl+Break or the console closing), then lets
// it end as it would have. Only a named temporary file needs it; an empty
// path does nothing. A signal that is ignored stays ignored.
#pragma once

#include <memory>
#include <string>

class RemoveOnSignal {
public:
  explicit RemoveOnSignal(const std::string& path);
  ~RemoveOnSignal();
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

private:
  struct Saved;  // the handlers replaced
  std::unique_ptr<Saved> saved_;
};
