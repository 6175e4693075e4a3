#pragma once
// Holds the process-wide message lock of the loggers for one line or trace;
// holds nothing when the lock does not exist.

#include <mutex>

namespace opal {
namespace r0main {

class MessageLockHolder {
public:
    MessageLockHolder();

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace r0main
}  // namespace opal
