/*
 * Carries one connection's byte streams between the guest's TCP and a host socket. Guest data goes
 * from `process_segment` into `toHost_` and leaves in `writable`; host data enters `toGuest_` in
 * `readable` and leaves through `transmit`. `toHostBase_` and `sendBase_` are the sequence numbers
 * at the front of the two buffers, and `sendNext_`, `sentHigh_` and `urgentEnd_` are offsets from
 * `sendBase_`. Segments, socket events and timers all lead to `transmit`, which returns false once
 * the connection has deleted itself; no member may be touched after that.
 */
#include "net/usernet/tcp_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>

#include "net/usernet/protocol_stack.h"
#include "net/usernet/tcp.h"

namespace UserNetProxy {

namespace {

// Sequence numbers compare by their 32-bit difference read as signed.
int32_t sequence_difference(uint32_t a, uint32_t b) {
    // The order survives the wrap: 5 against 0xFFFFFFFB gives 10, so 5 counts as later.
    return static_cast<int32_t>(a - b);
}

uint32_t random_initial_sequence() {
    const auto high = static_cast<uint32_t>(std::rand());
    const auto low = static_cast<uint32_t>(std::rand());
    // One draw is never negative and so would leave the top bit 0; two draws fill the two halves.
    return high << 16 | (low & 0xFFFF);
}

// The smallest shift that brings `size` below 65536.
uint8_t shift_below_64k(uint32_t size) {
    // 65535 needs no shift, 65536 needs 1 and 0x100000 needs 5, because 0x100000 >> 4 is still
    // 0x10000.
    uint8_t shift = 0;
    while (size >> shift >= 0x10000) ++shift;
    return shift;
}

}  // namespace

template <class Network>
tcp_connection<Network>::tcp_connection(TCP<Network>& owner, const tcp_connection_key& key,
                                        ipv4_address guest_address, ipv4_address remote_address)
    : owner_(owner),
      key_(key),
      guestAddress_(guest_address),
      remoteAddress_(remote_address),
      toGuest_(kInitialBufferBytes),
      sendBase_(random_initial_sequence()),
      toHost_(kInitialBufferBytes),
      retransmitStart_(owner.stack().world.now()),
      closeDeadline_(retransmitStart_),
      probeDeadline_(retransmitStart_) {
    // A size still 0 after the options counts as not given and takes the default below.
    apply_tcp_options(settings_, owner.options());
    if (settings_.receive_buffer_size == 0)
        settings_.receive_buffer_size = owner.large_segments() ? kOffloadBufferBytes : kDefaultBufferBytes;
    if (settings_.send_buffer_size == 0)
        settings_.send_buffer_size = owner.large_send_buffers() ? kOffloadBufferBytes : kDefaultBufferBytes;
    // The window offered to the guest is the free room in the send buffer, so the shift is taken
    // from that buffer's final size.
    ownShift_ = shift_below_64k(settings_.send_buffer_size);
}

template <class Network>
tcp_connection<Network>::~tcp_connection() = default;

template <class Network>
void tcp_connection<Network>::remove() {
    // This destroys the object, so each caller returns at once.
    owner_.remove(this);
}

template <class Network>
void tcp_connection<Network>::forward_fin() {
    // Several paths can reach this; a second pass would count the FIN twice in `toHostBase_`.
    if (finForwarded_) return;
    socket_->shutdown_send();
    finForwarded_ = true;
    // A FIN takes one sequence number, so the next acknowledgement covers it as well.
    toHostBase_ += 1;
}

template <class Network>
void tcp_connection<Network>::check_closed() {
    // Both directions must be finished: the guest's FIN passed to the host, and the host's end
    // acknowledged by the guest. Testing `closing_` keeps later segments from pushing the deadline
    // back.
    if (finSeen_ && finForwarded_ && hostEof_ && finAcked_ && !closing_) {
        closing_ = true;
        closeDeadline_ = owner_.stack().world.now() + kLingerMilliseconds;
    }
}

template <class Network>
void tcp_connection<Network>::process_segment(const segment& s, const datagram_head& head) {
    // Kept for the ICMP error that `transmit` sends when the host turns out to be unreachable.
    lastHead_ = head;
    bool needSend = false;
    const bool ack = (s.flags & tcp_flag::kAck) != 0;
    const bool fin = (s.flags & tcp_flag::kFin) != 0;

    if ((s.flags & tcp_flag::kRst) != 0) {
        if (synSeen_) {
            // A reset counts only if its sequence lies between the last acknowledgement sent and
            // the next byte expected, so a stray old one does not end the connection.
            if (sequence_difference(s.sequence, ackSent_) >= 0 &&
                sequence_difference(s.sequence, toHostBase_ + toHostCount_) <= 0) {
                remove();
                return;
            }
        } else if (ack) {
            // Before the guest's SYN there is no sequence to compare, so the reset must
            // acknowledge what was sent: for the SYN alone that is `sendBase_` + 1, which gives 0
            // here.
            const int32_t acked = sequence_difference(s.acknowledgement - 1, sendBase_);
            if (acked >= 0 && static_cast<uint32_t>(acked) <= toGuestCount_) {
                remove();
                return;
            }
        }
    }

    if ((s.flags & tcp_flag::kSyn) != 0 && !synSeen_) {
        synSeen_ = true;
        // The SYN takes one number, so the first data byte comes right after it.
        toHostBase_ = ackSent_ = s.sequence + 1;
        // While the host connect is under way the SYN stays unanswered; `connect_done` sends the
        // answer later.
        needSend = socket_->state() != host_tcp_socket::kConnecting;
        peerMss_ = s.mss;
        peerShift_ = s.shift;
        if (owner_.large_segments()) {
            segmentSize_ = kOffloadSegmentBytes;
            if (settings_.receive_limit == 0) settings_.receive_limit = settings_.receive_buffer_size;
        } else {
            // With no limit configured, a guest segment size of 1460 allows 4380 bytes to be sent
            // ahead of the guest's acknowledgement.
            segmentSize_ = s.mss;
            if (settings_.receive_limit == 0) settings_.receive_limit = 3 * uint32_t{s.mss};
        }
        settings_.receive_limit = std::max(settings_.receive_limit, uint32_t{s.mss} + kRetransmitSlack);
    }

    if (ack) {
        // The acknowledgement comes first: it moves `sendNext_` and may end recovery, and
        // `take_window` judges by both whether there is something to send.
        acknowledge(s.acknowledgement);
        take_window(s.window, needSend);
    }

    const bool socketConnected = socket_->state() == host_tcp_socket::kConnected;
    if (s.length > 0) {
        const uint32_t end = toHostBase_ + toHostCount_;
        // The segment must start at or before the next expected byte and reach past it. With `end`
        // 1000 and 100 bytes, sequences 901 to 1000 pass; 900 brings nothing new and 1001 would
        // leave a gap. Whatever fails is answered at once with the current acknowledgement.
        const bool inWindow = sequence_difference(end - s.length, s.sequence) < 0 &&
                              sequence_difference(end, s.sequence) >= 0 &&
                              toHostCount_ != settings_.send_buffer_size;
        if (inWindow) take_data(s);
        if (inWindow && settings_.delayed_ack_enabled) {
            if (!delayedAckPending_) {
                delayedAckPending_ = true;
                delayedAckDeadline_ = owner_.stack().world.now() + settings_.delayed_ack_delay;
            }
            if (fin) {
                finSeen_ = true;
                // The FIN must not overtake data: while bytes are still held, `writable` forwards
                // it after the last of them.
                if (socketConnected && toHostCount_ == 0) {
                    forward_fin();
                    needSend = true;
                }
            }
        } else {
            if (fin) {
                finSeen_ = true;
                if (socketConnected && toHostCount_ == 0) forward_fin();
            }
            needSend = true;
        }
    } else if (fin) {
        finSeen_ = true;
        if (socketConnected && toHostCount_ == 0) {
            forward_fin();
            needSend = true;
        }
    }

    // After false the object no longer exists, so `check_closed` must not run.
    if (needSend && !transmit(0)) return;
    check_closed();
}

template <class Network>
void tcp_connection<Network>::take_data(const segment& s) {
    const uint32_t end = toHostBase_ + toHostCount_;
    // Only bytes beyond those already held count. With `end` 1000, sequence 950 and length 100, 50
    // are offered, and the copy starts 50 bytes into the data.
    const uint32_t offered = s.sequence + s.length - end;
    const uint32_t room = settings_.send_buffer_size - toHostCount_;
    const uint32_t taken = std::min(offered, room);
    const uint32_t limit = settings_.send_buffer_size;
    // Growing comes before `tail`, which requires that the held and the new bytes fit the size.
    toHost_.grow(taken < offered ? limit : toHostCount_ + taken, limit, kLargestGrowth, toHostCount_);
    std::memcpy(toHost_.tail(toHostCount_, taken), s.data + (end - s.sequence), taken);
    toHostCount_ += taken;
    // A full buffer closes the window: waiting for a push would only stall
    // the guest, so it is written at once as well.
    if ((s.flags & tcp_flag::kPsh) != 0 || toHostCount_ == settings_.send_buffer_size) {
        writePending_ = true;
        // 0 means that no deadline is set.
        forwardDeadline_ = 0;
    } else if (!writePending_ && forwardDeadline_ == 0) {
        // Without a push the bytes wait so that later ones can join them; `timer_expired` marks
        // the write when the wait is over.
        forwardDeadline_ = owner_.stack().world.now() + settings_.forward_wait;
    }
    if ((s.flags & tcp_flag::kUrg) != 0) {
        const uint32_t urgent = s.urgent_sequence - toHostBase_;
        // An urgent position before the front wraps to a huge unsigned value and fails this test
        // as well.
        if (urgent < toHost_.size()) urgentCount_ = urgent;
    }
}

template <class Network>
void tcp_connection<Network>::acknowledge(uint32_t acknowledgement) {
    // The difference is unsigned, so an acknowledgement older than `sendBase_` becomes a huge
    // number and fails the limit checks.
    const uint32_t diff = acknowledgement - sendBase_;
    // The host's end of stream adds one number for the FIN behind the last byte.
    const uint32_t limit = sentHigh_ + (hostEof_ ? 1 : 0);
    if (!established_) {
        // Until now only the SYN can be acknowledged. Once it is, `sendBase_` becomes the number
        // of the first data byte.
        if (diff == 1) {
            sendBase_ += 1;
            established_ = true;
            retransmitRunning_ = false;
        }
        if (recovering_ && diff <= limit) recovering_ = false;
        return;
    }
    if (diff > limit) return;
    if (diff != 0) {
        uint32_t acked = diff;
        // Going past the highest byte sent means the FIN is covered: with 100 bytes sent, a
        // difference of 101 acknowledges 100 bytes and the FIN, which takes no room in the buffer.
        if (sentHigh_ < diff) {
            finAcked_ = true;
            acked = sentHigh_;
            sentHigh_ = 0;
        } else {
            sentHigh_ -= diff;
        }
        toGuestCount_ -= acked;
        // Bytes are still under way, so the timer starts afresh. Otherwise nothing is left to wait
        // for; after a rewind the acknowledgement may even lie beyond `sendNext_`.
        if (acked < sendNext_) {
            sendNext_ -= acked;
            retransmitStart_ = owner_.stack().world.now();
            retransmitCount_ = 0;
        } else {
            sendNext_ = 0;
            retransmitRunning_ = false;
        }
        // `toGuestCount_` is already reduced here, as `drop_front` expects the count that remains.
        toGuest_.drop_front(acked, toGuestCount_);
        urgentEnd_ = urgentEnd_ > acked ? urgentEnd_ - acked : 0;
        sendBase_ += diff;
    }
    recovering_ = false;
}

template <class Network>
bool tcp_connection<Network>::has_sendable() const {
    // Either there is unsent data within the limit, or all data is out and the FIN is still to be
    // sent; both need room in the guest's window.
    return sendNext_ < peerWindow_ && ((sendNext_ < toGuestCount_ && sendNext_ < settings_.receive_limit) ||
                                       (sendNext_ >= toGuestCount_ && hostEof_ && !finAcked_ && !finSent_));
}

template <class Network>
void tcp_connection<Network>::take_window(uint16_t window, bool& need_send) {
    if (window == 0) {
        // Only the change to a zero window sets the probe time, so repeated zero windows cannot
        // put the probe off.
        if (peerWindow_ != 0) probeDeadline_ = owner_.stack().world.now() + kProbeMilliseconds;
        peerWindow_ = 0;
        return;
    }
    peerWindow_ = uint32_t{window} << peerShift_;
    // During recovery only the guest's acknowledgement lets new data go out.
    if (!recovering_ && has_sendable()) need_send = true;
}

template <class Network>
void tcp_connection<Network>::start_retransmit_timer() {
    retransmitStart_ = owner_.stack().world.now();
    // A running timer keeps its count, so the waits go on growing from one retransmission to the
    // next.
    if (!retransmitRunning_) {
        retransmitRunning_ = true;
        retransmitCount_ = 0;
    }
}

template <class Network>
void tcp_connection<Network>::send(uint32_t offset, uint16_t flags, const uint8_t* data, uint32_t length) {
    if (synSeen_) {
        flags |= tcp_flag::kAck;
        // Each segment carries the newest acknowledgement, which makes a delayed one needless.
        ackSent_ = toHostBase_ + toHostCount_;
        delayedAckPending_ = false;
    }
    const auto window = static_cast<uint16_t>((settings_.send_buffer_size - toHostCount_) >> ownShift_);
    // What the guest understands is kept, not the exact room: 100001 bytes at shift 1 go out as
    // 50000 and count as 100000.
    windowSent_ = uint32_t{window} << ownShift_;
    uint16_t urgentPointer = 0;
    if (urgentEnd_ != 0 && offset < urgentEnd_) {
        flags |= tcp_flag::kUrg;
        // The pointer is relative to the segment's own start: an urgent end at 300 seen from
        // offset 100 gives 200.
        urgentPointer = static_cast<uint16_t>(urgentEnd_ - offset);
    }
    owner_.send_segment(remoteAddress_, guestAddress_, key_.remote_port, key_.guest_port, sendBase_ + offset,
                        synSeen_ ? ackSent_ : 0, flags, window, urgentPointer, data, length, ownShift_);
}

template <class Network>
void tcp_connection<Network>::send_range(uint32_t from, uint32_t to, bool fin) {
    // The highest offset ever sent must survive a rewind, or `acknowledge` would refuse a valid
    // acknowledgement of the earlier bytes.
    sentHigh_ = std::max(sentHigh_, to);
    for (uint32_t offset = from; offset < to;) {
        const uint32_t length = std::min(segmentSize_, to - offset);
        // Push and FIN belong to the last segment only: 3000 bytes at a size of 1460 go out as
        // 1460, 1460 and 80.
        const bool last = offset + length == to;
        uint16_t flags = last ? tcp_flag::kPsh : 0;
        if (last && fin) flags |= tcp_flag::kFin;
        send(offset, flags, toGuest_.data() + offset, length);
        offset += length;
        // This relies on `sendNext_` being equal to `from` on entry, which `transmit` sees to.
        sendNext_ += length;
    }
}

template <class Network>
bool tcp_connection<Network>::transmit(uint32_t flags) {
    switch (socket_->state()) {
        case host_tcp_socket::kConnecting:
            return true;
        case host_tcp_socket::kConnected:
            break;
        case host_tcp_socket::kRefused:
        case host_tcp_socket::kError:
            // `toHostBase_` is one past the guest's SYN, so the reset acknowledges that SYN and
            // the guest's connect fails at once.
            owner_.send_segment(remoteAddress_, guestAddress_, key_.remote_port, key_.guest_port, 0,
                                toHostBase_, tcp_flag::kRst | tcp_flag::kAck, 0, 0, nullptr, 0, ownShift_);
            remove();
            return false;
        case host_tcp_socket::kUnreachable:
            // The error quotes `lastHead_`, a member, so it is sent before the connection is
            // removed.
            owner_.stack().icmp.send_error(ICMPv4::kHostUnreachable, lastHead_,
                                           owner_.stack().ipv4.gateway());
            remove();
            return false;
        default:
            remove();
            return false;
    }

    if (!established_) {
        // No data has been sent yet, so `sendNext_` is 0 and the SYN carries `sendBase_` itself.
        // `send` adds the ACK if the guest's SYN has been seen.
        send(sendNext_, tcp_flag::kSyn, nullptr, 0);
        start_retransmit_timer();
        check_closed();
        return true;
    }

    uint32_t from = sendNext_;
    uint32_t limit = settings_.receive_limit;
    // A retransmission goes back to the oldest unacknowledged byte and is held to about one
    // segment; clearing `finSent_` lets the FIN go again.
    if ((flags & kRetransmit) != 0) {
        finSent_ = false;
        from = 0;
        sendNext_ = 0;
        limit = peerMss_ + kRetransmitSlack;
        recovering_ = true;
    }
    uint32_t cap = std::min(limit, peerWindow_);
    // All that is held fits, so the FIN may follow the last byte. If nothing is new, an empty
    // segment still carries the acknowledgement or the FIN.
    if (cap >= toGuestCount_) {
        cap = toGuestCount_;
        const bool fin = hostEof_ && !finAcked_;
        if (cap <= from) {
            send(from, fin ? tcp_flag::kFin : 0, nullptr, 0);
            if (fin && !finSent_) start_retransmit_timer();
        } else {
            send_range(from, cap, fin);
            start_retransmit_timer();
        }
        // The window allows more than one segment, or it is used up and no probe is due; in the
        // second case only an acknowledgement goes out.
        finSent_ = finSent_ || fin;
    } else if (cap > peerMss_ || (peerWindow_ <= from && (flags & kProbe) == 0)) {
        if (cap <= from) {
            send(from, 0, nullptr, 0);
        } else {
            send_range(from, cap, false);
            start_retransmit_timer();
        }
    } else {
        if (from < cap) send_range(from, cap, false);
        // The last byte sent is repeated to draw an answer from the guest. With nothing sent, the
        // offset wraps to `sendBase_` - 1, a number already acknowledged, while the data index
        // stays at 0 to remain inside the buffer.
        const uint32_t probe = sendNext_ == 0 ? 0 : sendNext_ - 1;
        send(sendNext_ - 1, tcp_flag::kPsh, toGuest_.data() + probe, 1);
        start_retransmit_timer();
    }
    check_closed();
    return true;
}

template <class Network>
void tcp_connection<Network>::connect_done() {
    // Sends the SYN answer held back during the connect or, if the connect failed, lets `transmit`
    // report that to the guest.
    if (!established_) transmit(0);
}

template <class Network>
void tcp_connection<Network>::writable() {
    if (toHostCount_ == 0) return;
    // Bytes up to the urgent mark are written on their own, because MSG_OOB makes the last byte of
    // a write the urgent one.
    const bool urgent = urgentCount_ != 0 && toHostCount_ >= urgentCount_;
    int32_t result = 1;
    const int32_t written =
        socket_->send(toHost_.data(), static_cast<int32_t>(urgent ? urgentCount_ : toHostCount_),
                      urgent ? MSG_OOB : 0, result);
    if (result < 0) {
        // `transmit` looks at the socket's state and ends the connection if it has failed.
        transmit(0);
        return;
    }
    if (written <= 0) return;
    const auto sent = static_cast<uint32_t>(written);
    // The guest is told of new room when it sees less than a segment left: with 7000 bytes
    // unacknowledged, a segment size of 1460 and a window of 8192, 8460 exceeds 8192.
    const bool update =
        !settings_.delayed_ack_enabled || toHostBase_ + toHostCount_ - ackSent_ + peerMss_ > windowSent_;
    toHostCount_ -= sent;
    toHost_.drop_front(sent, toHostCount_);
    // The base rises by as much as the count falls, so their sum, the number to acknowledge, stays
    // the same.
    toHostBase_ += sent;
    // This cannot fall below 0, as no more than `urgentCount_` bytes are written when the mark is
    // reached, and fewer are held before that.
    if (urgentCount_ != 0) urgentCount_ -= sent;
    if (toHostCount_ == 0) {
        writePending_ = false;
        // The FIN that waited behind the data can go now, and the segment sent next acknowledges
        // it.
        if (finSeen_ && !finForwarded_) {
            forward_fin();
            transmit(0);
            return;
        }
    }
    if (update) transmit(0);
}

template <class Network>
void tcp_connection<Network>::readable(bool urgent) {
    const auto room = static_cast<int32_t>(toGuest_.size() - toGuestCount_);
    // A full buffer is left alone until the guest acknowledges bytes.
    if (room < 1) return;
    bool urgentRead = false;
    int32_t result = 1;
    uint8_t* into = toGuest_.tail(toGuestCount_, static_cast<uint32_t>(room));
    const int32_t got = socket_->receive(into, room, urgent ? &urgentRead : nullptr, result);
    if (result < 0) {
        remove();
        return;
    }
    // A result of 0 marks the end of the host's stream, which later adds the FIN behind the last
    // byte.
    if (result == 0) hostEof_ = true;
    // An end of stream is the host's half-close: the guest gets it after its
    // answer, and the host may still be reading. Only a failed write, or a
    // full forward that needs the room, tells that the host has left.
    toGuestCount_ += static_cast<uint32_t>(std::max(got, 0));
    if (urgentRead) urgentEnd_ = toGuestCount_;
    // A read that filled the buffer left the rest of the stream behind: the
    // buffer grows now, before the guest's acknowledgement empties it again,
    // or a stream acknowledged at once would move at the initial size.
    if (toGuestCount_ == toGuest_.size())
        toGuest_.grow(toGuestCount_ + 1, settings_.receive_buffer_size, kLargestGrowth, toGuestCount_);
    // Bytes read before the guest acknowledged the SYN wait for that.
    if (established_ && !recovering_ && has_sendable()) transmit(0);
}

template <class Network>
void tcp_connection<Network>::timer_expired() {
    const uint64_t now = owner_.stack().world.now();
    if (closing_ && now >= closeDeadline_) {
        remove();
        return;
    }
    uint32_t flags = 0;
    // The wait doubles with each retransmission: one, two, then four times the base time.
    if (retransmitRunning_ && now >= retransmitStart_ + (kRetransmitMilliseconds << retransmitCount_)) {
        if (retransmitCount_ > kMostRetransmissions) {
            remove();
            return;
        }
        ++retransmitCount_;
        flags |= kRetransmit;
    }
    // Only the mark is set here; the bytes themselves leave in `writable`.
    if (forwardDeadline_ != 0 && now >= forwardDeadline_) {
        writePending_ = true;
        forwardDeadline_ = 0;
    }
    if (peerWindow_ == 0 && now >= probeDeadline_) {
        flags |= kProbe;
        probeDeadline_ = now + kProbeMilliseconds;
    }
    // A due acknowledgement is cleared whatever else is due: the segment
    // sent now carries it, and while the host connect is still under way
    // `transmit` sends nothing, so a deadline left due would make the world
    // call again at once.
    const bool acknowledgementDue = delayedAckPending_ && now >= delayedAckDeadline_;
    if (acknowledgementDue) delayedAckPending_ = false;
    // One call serves all that is due, since each segment sent carries the acknowledgement too.
    if (flags != 0 || acknowledgementDue) transmit(flags);
}

template <class Network>
bool tcp_connection<Network>::give_way() {
    // Only a connection whose host has finished before the guest completed the handshake gives
    // way; true means that it no longer exists.
    if (!hostEof_ || established_) return false;
    remove();
    return true;
}

template <class Network>
bool tcp_connection<Network>::wants_read() {
    // A connected host socket is read before the handshake with the guest
    // is over too, so that a host that closes is noticed.
    const bool open = established_ || socket_->state() == host_tcp_socket::kConnected;
    // The limit is the configured size, not the present one, because `readable` enlarges the
    // buffer when it fills.
    return open && !hostEof_ && toGuestCount_ < settings_.receive_buffer_size;
}

template <class Network>
uint64_t tcp_connection<Network>::next_deadline() {
    // Each condition below matches a test in `timer_expired`, which clears or moves the deadline
    // it handles. A new timer needs both places, or it would never fire or would fire over and
    // over.
    uint64_t deadline = kNoDeadline;
    if (closing_) deadline = std::min(deadline, closeDeadline_);
    if (retransmitRunning_)
        deadline = std::min(deadline, retransmitStart_ + (kRetransmitMilliseconds << retransmitCount_));
    if (delayedAckPending_) deadline = std::min(deadline, delayedAckDeadline_);
    if (forwardDeadline_ != 0) deadline = std::min(deadline, forwardDeadline_);
    if (peerWindow_ == 0) deadline = std::min(deadline, probeDeadline_);
    return deadline;
}

template class tcp_connection<IPv4>;

}  // namespace UserNetProxy
