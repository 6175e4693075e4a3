/*
 * Charges bytes to a connection through count and hands them back through give when the Share
 * holding them is destroyed or overwritten.
 */
#include "opal/instance/opal_peer_keep.h"

#include <utility>

namespace opal {
namespace r0main {

OpalPeerKeep::Share::Share(Share&& other) noexcept
    : keep_(std::move(other.keep_)), connection_(other.connection_), bytes_(other.bytes_) {
    other.bytes_ = 0;
}

OpalPeerKeep::Share& OpalPeerKeep::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        // Holds the old share until the block ends, when its destructor gives those bytes back.
        Share gone(std::move(*this));
        keep_ = std::move(other.keep_);
        connection_ = other.connection_;
        bytes_ = other.bytes_;
        other.bytes_ = 0;
    }
    return *this;
}

OpalPeerKeep::Share::~Share() {
    if (keep_ && bytes_) keep_->give(connection_, bytes_);
}

bool OpalPeerKeep::take(uint64_t ownerInstId, size_t bytes, Share& share) {
    uint64_t connection = 0;
    if (!count(ownerInstId, bytes, connection)) return false;
    if (connection == 0) return true;
    // Bytes that share held before go back only now, after the new ones were counted.
    share = Share();
    share.keep_ = shared_from_this();
    share.connection_ = connection;
    share.bytes_ = bytes;
    return true;
}

}  // namespace r0main
}  // namespace opal
