// Making what was written durable: a file's content, or a folder's entries,
// on the device before a program says it is saved.
#pragma once

namespace glr {

// Syncs the open file or folder `fd` to its device (fsync, again when a
// signal interrupts it): 0, or the errno of the failure. A descriptor whose
// file offers no sync (EINVAL: a file system without one) has nothing to
// make durable, and gives 0.
int syncToDevice(int fd);

}  // namespace glr
