// The text-to-boolean rule of every boolean environment variable and option.
#pragma once

// "1", and in any case "t", "y", "yes", "on", "true" give true; "0", and in any
// case "f", "n", "no", "off", "false" give false with *error = 0. Any other text
// gives false with *error = 1. `error` may be null.
bool parseBool(const char* text, int* error);
const char* boolToString(bool value);
