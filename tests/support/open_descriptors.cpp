#include "tests/support/open_descriptors.h"

#include <dirent.h>

namespace zrk_test {

int openDescriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    // Not the directory's own descriptor.
    return count - 1;
}

}  // namespace zrk_test
