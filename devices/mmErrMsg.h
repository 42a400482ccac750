// Short English texts for the result codes of the multimedia functions.
#pragma once

#include <cstdint>

// Every code yields a text; unlisted codes yield the default one. The text
// is constant and lives for the whole run.
const char16_t* MMErrorMessage(std::uint16_t code);
