// The provider of named byte streams through which a checkpoint is saved and
// restored. A checkpoint driver hands one provider to each checkpoint object.
#pragma once

#include <cstdint>

namespace cp {

class CheckpointStreamInterface {
public:
    enum Mode : int32_t {
        READ = 0,
        WRITE = 1,
    };

    // Largest count one read or write may ask for.
    static constexpr int32_t kMaxTransfer = 2147483647;

    virtual ~CheckpointStreamInterface() = default;
    // Whether the stream `name` exists and can be read. Drivers ask this;
    // the checkpoint objects themselves simply open their streams.
    virtual bool exists(const char* name) = 0;

    // A handle for the stream `name` opened for `mode`, or -1.
    virtual int32_t open(const char* name, int32_t mode) = 0;
    virtual void close(int32_t handle) = 0;
    // Bytes read (at most `count`), 0 at the end of the stream, -1 on error.
    virtual int32_t read(int32_t handle, void* buffer, int32_t count) = 0;
    // Bytes written (at most `count`), -1 on error.
    virtual int32_t write(int32_t handle, const void* buffer, int32_t count) = 0;
};

}  // namespace cp
