// The texts of what the generator reports, as every view shows them: the
// window in its boxes, the command line on one line each. UTF-8; a \r
// stands where the box breaks the line.
#pragma once

#include <string>
#include <string_view>

#include "devices/wave.h"
#include "engine/generator.h"
#include "synth/numtext.h"  // OneLine

std::string AllocationFailedText(GeneratorView::Block what);
std::string MemoryMissingText();
// `decimal_point` as the person's locale writes it.
std::string OpenFailureText(MMRESULT code, std::string_view decimal_point = ".");
std::string DeviceStoppedText(MMRESULT code);
std::string RelockFailedText(int header);
// The speed group's answer to "Pink noise".
std::string PinkNotSupportedText();
// A multimedia code's text (devices/mmErrMsg.h) in UTF-8.
std::string ErrorText(MMRESULT code);
