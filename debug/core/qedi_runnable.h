// A unit of work that a debug interface hands to the simulation's
// "runRunnable": the simulation calls `run` once, and the object stores its
// own status for the caller to read afterwards.
#pragma once

namespace loom {

class Runnable {
public:
    virtual ~Runnable() = default;
    virtual void run() = 0;
};

}  // namespace loom
