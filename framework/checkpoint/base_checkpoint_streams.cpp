// The stream helpers of the checkpoint base: whole streams and exact byte
// counts through a provider that may answer in pieces.
#include <algorithm>

#include "framework/checkpoint/base_checkpoint.h"

namespace cp {

namespace {

// Piece size for reading a stream of unknown length; transfers of a known length ask for up to
// kMaxTransfer instead.
constexpr int32_t kPieceBytes = 1024;

// Moves exactly `count` bytes, one provider call per piece. A piece of no
// bytes would repeat for ever and a piece longer than asked overruns the
// buffer: both end the transfer as failures.
template <typename Byte, typename Transfer>
bool transferFully(Byte* buffer, uint64_t count, Transfer transfer) {
    // A count of 0 succeeds without calling the provider. If 10 bytes are asked and 3 are moved,
    // the next call starts 3 bytes further on and asks for 7.
    while (count != 0) {
        // The minimum is taken in 64 bits before the cast, so a large count is capped rather than
        // cut to its low bits.
        const auto asked = static_cast<int32_t>(
            std::min<uint64_t>(count, static_cast<uint64_t>(CheckpointStreamInterface::kMaxTransfer)));
        const int32_t moved = transfer(buffer, asked);
        if (moved <= 0 || moved > asked) return false;
        buffer += moved;
        count -= static_cast<uint64_t>(moved);
    }
    return true;
}

}  // namespace

bool BaseCheckpoint::readStreamFully(CheckpointStreamInterface* streams, int32_t handle, void* buffer,
                                     uint32_t count) {
    if (streams == nullptr) return false;
    return transferFully(static_cast<char*>(buffer), count,
                         [&](char* at, int32_t asked) { return streams->read(handle, at, asked); });
}

bool BaseCheckpoint::writeStreamFully(CheckpointStreamInterface* streams, int32_t handle, const void* buffer,
                                      uint32_t count) {
    if (streams == nullptr) return false;
    return transferFully(static_cast<const char*>(buffer), count,
                         [&](const char* at, int32_t asked) { return streams->write(handle, at, asked); });
}

bool BaseCheckpoint::readStreamToEnd(CheckpointStreamInterface* streams, int32_t handle,
                                     std::stringstream& text, uint64_t limit, bool* overLimit) {
    if (streams == nullptr) return false;
    std::string collected;
    char piece[kPieceBytes];
    for (;;) {
        const int32_t got = streams->read(handle, piece, kPieceBytes);
        // An answer larger than the piece is refused before append, which would otherwise read
        // past the end of the buffer.
        if (got == -1 || got > kPieceBytes) return false;
        if (got < 1) break;
        // Written as a subtraction because a sum could wrap near the default limit of UINT64_MAX;
        // the collected size never exceeds the limit, so the difference cannot wrap. With a limit
        // of 1500, a first piece of 1024 leaves 476: a next piece of 476 is kept, one of 477 sets
        // the flag.
        if (static_cast<uint64_t>(got) > limit - collected.size()) {
            if (overLimit) *overLimit = true;
            return false;
        }
        collected.append(piece, static_cast<std::size_t>(got));
    }
    // The caller's text is replaced only once the whole stream is in, which keeps it unchanged on
    // every failure above.
    text.str(collected);
    // Drops an end-of-file or failure state left from earlier use, which would block reading the
    // new content.
    text.clear();
    return true;
}

bool BaseCheckpoint::writeStreamText(CheckpointStreamInterface* streams, int32_t handle,
                                     const std::stringstream& text) {
    if (streams == nullptr) return false;
    // Held in a local because the transfer walks pointers into it. It goes to transferFully
    // directly, as writeStreamFully takes only a 32-bit count.
    const std::string whole = text.str();
    return transferFully(whole.data(), whole.size(),
                         [&](const char* at, int32_t asked) { return streams->write(handle, at, asked); });
}

bool BaseCheckpoint::loadStreamFile(CheckpointStreamInterface* streams, const char* name,
                                    std::stringstream& text, uint64_t limit, bool* overLimit) {
    if (streams == nullptr) return false;
    const int32_t handle = streams->open(name, CheckpointStreamInterface::READ);
    if (handle == -1) return false;
    const bool read = readStreamToEnd(streams, handle, text, limit, overLimit);
    // Closed whether or not the read succeeded, so a refused stream does not leave its handle
    // open.
    streams->close(handle);
    return read;
}

bool BaseCheckpoint::saveStreamFile(CheckpointStreamInterface* streams, const char* name,
                                    const std::stringstream& text) {
    if (streams == nullptr) return false;
    const int32_t handle = streams->open(name, CheckpointStreamInterface::WRITE);
    if (handle == -1) return false;
    const bool written = writeStreamText(streams, handle, text);
    streams->close(handle);
    return written;
}

}  // namespace cp
