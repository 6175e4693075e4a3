/*
 * Collects descriptors for one poll call and keeps the results until they are used. A cycle runs
 * `clear`, `watch` for each descriptor, `wait`, then `ready` or `take`. `index_` leads from a
 * descriptor number to its place in the two parallel vectors, which must grow and shrink together.
 */
#include "net/usernet/ready_set.h"

void ReadySet::clear() {
    // Resets just the numbers in use, so it must run before `fds_` is emptied.
    for (const pollfd& watched : fds_) index_[static_cast<std::size_t>(watched.fd)] = -1;
    fds_.clear();
    entries_.clear();
}

int32_t ReadySet::slot(int fd) const {
    const auto at = static_cast<std::size_t>(fd);
    return fd < 0 || at >= index_.size() ? -1 : index_[at];
}

void ReadySet::watch(int fd, uint8_t kinds) {
    if (fd < 0 || kinds == 0) return;
    int32_t at = slot(fd);
    if (at < 0) {
        const auto number = static_cast<std::size_t>(fd);
        // Watching 9 with an index of size 4 grows it to 10, with -1 in the new places.
        if (number >= index_.size()) index_.resize(number + 1, -1);
        at = index_[number] = static_cast<int32_t>(entries_.size());
        fds_.push_back({fd, 0, 0});
        entries_.emplace_back();
    }
    // Watching a descriptor again adds kinds to its one entry: kRead, then kWrite, gives 3.
    entries_[static_cast<std::size_t>(at)].watched |= kinds;
}

int ReadySet::wait(int milliseconds) {
    for (std::size_t i = 0; i < fds_.size(); ++i) {
        const uint8_t watched = entries_[i].watched;
        short events = 0;
        if ((watched & kRead) != 0) events |= POLLIN;
        if ((watched & kWrite) != 0) events |= POLLOUT;
        if ((watched & kException) != 0) events |= POLLPRI;
        fds_[i].events = events;
        fds_[i].revents = 0;
        // Cleared before the poll, so that a timeout or an error leaves no old readiness behind.
        entries_[i].ready = 0;
    }
    const int result = ::poll(fds_.data(), fds_.size(), milliseconds);
    if (result <= 0) return result;
    for (std::size_t i = 0; i < fds_.size(); ++i) {
        const short revents = fds_[i].revents;
        Entry& entry = entries_[i];
        // As select reports them: an error or a hang-up makes a descriptor
        // readable and writable.
        const bool failed = (revents & (POLLERR | POLLHUP)) != 0;
        if ((revents & POLLIN) != 0 || failed) entry.ready |= kRead;
        if ((revents & POLLOUT) != 0 || failed) entry.ready |= kWrite;
        if ((revents & POLLPRI) != 0) entry.ready |= kException;
        // A hang-up sets both read and write above; for a descriptor watched only for reading, 3 &
        // 1 leaves just kRead.
        entry.ready &= entry.watched;
    }
    return result;
}

bool ReadySet::ready(int fd, Kind kind) const {
    const int32_t at = slot(fd);
    return at >= 0 && (entries_[static_cast<std::size_t>(at)].ready & kind) != 0;
}

bool ReadySet::take(int fd, Kind kind) {
    if (!ready(fd, kind)) return false;
    // Clears this kind alone; other kinds of the same descriptor stay ready.
    entries_[static_cast<std::size_t>(slot(fd))].ready &= static_cast<uint8_t>(~kind);
    return true;
}
