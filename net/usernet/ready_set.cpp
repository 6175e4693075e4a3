#include "net/usernet/ready_set.h"

void ReadySet::clear() {
    fds_.clear();
    entries_.clear();
}

void ReadySet::watch(int fd, uint8_t kinds) {
    if (fd < 0 || kinds == 0) return;
    entries_[fd].watched |= kinds;
}

int ReadySet::wait(int milliseconds) {
    fds_.clear();
    fds_.reserve(entries_.size());
    for (auto& [fd, entry] : entries_) {
        short events = 0;
        if ((entry.watched & kRead) != 0) events |= POLLIN;
        if ((entry.watched & kWrite) != 0) events |= POLLOUT;
        if ((entry.watched & kException) != 0) events |= POLLPRI;
        fds_.push_back({fd, events, 0});
        entry.ready = 0;
    }
    const int result = ::poll(fds_.data(), fds_.size(), milliseconds);
    if (result <= 0) return result;
    for (const pollfd& polled : fds_) {
        Entry& entry = entries_[polled.fd];
        // As select reports them: an error or a hang-up makes a descriptor
        // readable and writable.
        const bool failed = (polled.revents & (POLLERR | POLLHUP)) != 0;
        if ((polled.revents & POLLIN) != 0 || failed) entry.ready |= kRead;
        if ((polled.revents & POLLOUT) != 0 || failed) entry.ready |= kWrite;
        if ((polled.revents & POLLPRI) != 0) entry.ready |= kException;
        entry.ready &= entry.watched;
    }
    return result;
}

bool ReadySet::ready(int fd, Kind kind) const {
    const auto found = entries_.find(fd);
    return found != entries_.end() && (found->second.ready & kind) != 0;
}

bool ReadySet::take(int fd, Kind kind) {
    const auto found = entries_.find(fd);
    if (found == entries_.end() || (found->second.ready & kind) == 0) return false;
    found->second.ready &= static_cast<uint8_t>(~kind);
    return true;
}
