// The number of descriptors this process has open, as /proc/self/fd lists them.
#pragma once

namespace bridges_test {

int openDescriptors();

}  // namespace bridges_test
