// The calls a recording script made: each of its functions appends one line
// ("name arg arg ...") to log.txt beside the script.
#pragma once

#include <string>
#include <vector>

namespace bridges_test {

// The Python helper that recording scripts start with.
inline constexpr const char* kRecordingPrelude =
    "import os\n"
    "LOG = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'log.txt')\n"
    "def log(*parts):\n"
    "    with open(LOG, 'a') as f:\n"
    "        f.write(' '.join(str(p) for p in parts) + '\\n')\n";

// The lines logged since the last call, which empties the log.
std::vector<std::string> takeScriptLog(const std::string& directory);

}  // namespace bridges_test
