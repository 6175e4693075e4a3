// The number of descriptors this process has open, as /proc/self/fd lists them.
#pragma once

namespace zrk_test {

int openDescriptors();

}  // namespace zrk_test
