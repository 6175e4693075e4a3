// The option list of user-mode networking: the options text split at ','
// into trimmed, lower-case pieces, each split at its first '=' or ':' into
// a key and a value, appended in turn.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> parseUserNetOptions(const std::string& text);
