// Finds the poller's thread "GLW GUI" among this process's threads and
// tells whether it is asleep (in its periodic wait).
#pragma once

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/process_clock.h"

namespace guipoll_test {

enum class GuiThread { absent, running, sleeping };

inline GuiThread guiThreadState() {
    GuiThread state = GuiThread::absent;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return state;
    while (dirent* entry = readdir(tasks)) {
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        if (name != "GLW GUI") continue;
        std::string stat;
        std::getline(std::ifstream(task + "/stat"), stat);
        // The state follows the parenthesised name: "tid (comm) S ...".
        const auto close = stat.rfind(')');
        const bool asleep = close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
        state = asleep ? GuiThread::sleeping : GuiThread::running;
    }
    closedir(tasks);
    return state;
}

// Waits (up to ten seconds of the process's time) until the thread is in
// `wanted`; false if it never is.
inline bool awaitGuiThread(GuiThread wanted) {
    return zrk_test::waitWithin([&] { return guiThreadState() == wanted; }, std::chrono::seconds(10));
}
inline bool awaitGuiThreadAsleep() {
    return awaitGuiThread(GuiThread::sleeping);
}

}  // namespace guipoll_test
