// Where no output opened (not on Windows, whose wave output is always
// there): one line saying what to do next, from why the open failed and
// what the machine has.
#pragma once

#include <string>

#include "devices/wave.h"

// `code`: the open's answer.
std::string NoOutputHint(MMRESULT code);
