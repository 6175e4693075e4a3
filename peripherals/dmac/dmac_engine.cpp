/*
 * Moves each channel's data from its source to its destination through the channel's byte FIFO, in
 * steps limited by a budget. Set-up runs in a fixed order: decode_control, then
 * latch_flow_control, which replaces the decoded counts for flows from 4 up, then link_channel,
 * which needs the decoded masters and latched lines. step_channel opens a destination burst first,
 * then reads just enough source data to feed it. Request lines reach a channel through
 * refresh_requests, which also wakes it. Results stay in the channel's state, src_resp and
 * dst_resp for the caller to act on.
 */
#include "peripherals/dmac/dmac_engine.h"

#include <algorithm>

#include "bus/master/transaction_generator.h"

namespace loom::periph {
namespace {

// A table, since the codes are not plain powers of two: code 1 is 4 items and code 4 is 32.
constexpr uint32_t kBurstItems[8] = {1, 4, 8, 16, 32, 64, 128, 256};
// Codes 3 to 7 fall back to bytes, so a shift by a width never exceeds 2 and an item always fits a
// 32-bit value.
constexpr uint32_t kWidthLog2[8] = {0, 1, 2, 0, 0, 0, 0, 0};

// Flow-control codes whose source or destination is a peripheral.
constexpr bool peripheralSource(uint32_t flow) {
    return flow == 2 || flow == 3 || flow == 4 || flow == 6 || flow == 7;
}
constexpr bool peripheralDestination(uint32_t flow) {
    return flow == 1 || flow == 3 || flow == 4 || flow == 5 || flow == 7;
}
// Flows whose source peripheral ends the transfer with a last request.
constexpr bool sourceEndsTransfer(uint32_t flow) {
    return flow >= 6;
}

// A burst of `burst` items, or the `count` left when fewer; `count` is not 0.
void takeBurst(uint32_t& count, uint32_t burst, uint32_t& burstLeft) {
    const uint32_t items = std::min(count, burst);
    count -= items;
    burstLeft = items;
}

uint16_t exchanged(uint16_t value) {
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

// One item of 2^log2 bytes at `address` by the byte-order rule: through a
// big-endian master a byte lives at address XOR 3, a halfword at address
// XOR 2 with its bytes exchanged, a word with its bytes reversed. A missing
// generator fails the access.
bool readItem(qfx::TransactionGenerator* generator, bool bigEndian, uint32_t address, uint32_t log2,
              uint32_t& value) {
    if (!generator) return false;
    if (log2 == 0) {
        uint8_t byte;
        // Big-endian example: the byte at 0x1001 is accessed at 0x1002.
        if (!generator->read8(bigEndian ? address ^ 3 : address, &byte, false)) return false;
        value = byte;
    } else if (log2 == 1) {
        uint16_t half;
        if (!generator->read16(bigEndian ? address ^ 2 : address, &half, false)) return false;
        value = bigEndian ? exchanged(half) : half;
    } else {
        uint32_t word;
        if (!generator->read32(address, &word, false)) return false;
        value = bigEndian ? __builtin_bswap32(word) : word;
    }
    return true;
}

// The mirror of readItem, so an item copied between two big-endian masters keeps its byte order.
// Only the low 2^log2 bytes of the value are used; the word 0x11223344 goes out as 0x44332211
// through a big-endian master.
bool writeItem(qfx::TransactionGenerator* generator, bool bigEndian, uint32_t address, uint32_t log2,
               uint32_t value) {
    if (!generator) return false;
    if (log2 == 0) {
        uint8_t byte = static_cast<uint8_t>(value);
        return generator->write8(bigEndian ? address ^ 3 : address, &byte, false);
    }
    if (log2 == 1) {
        uint16_t half = static_cast<uint16_t>(value);
        if (bigEndian) half = exchanged(half);
        return generator->write16(bigEndian ? address ^ 2 : address, &half, false);
    }
    uint32_t word = bigEndian ? __builtin_bswap32(value) : value;
    return generator->write32(address, &word, false);
}

}  // namespace

DmacEngine::DmacEngine(ErrorStatus& errors) : errors_(errors) {
    // These numbers are the array indexes; clear_channels_and_lines carries them over.
    for (uint32_t n = 0; n < kDmacChannelCount; ++n) channels[n].number = n;
    for (uint32_t k = 0; k < kDmacLineCount; ++k) lines[k].number = k;
}

void DmacEngine::decode_control(DmacChannel& channel, uint32_t word) {
    using namespace dmac_fields;
    channel.src_width_log2 = kWidthLog2[kControlSrcWidth.valueIn(word)];
    channel.dst_width_log2 = kWidthLog2[kControlDstWidth.valueIn(word)];
    const uint32_t size = kControlTransferSize.valueIn(word);
    channel.src_count = size;
    // The size counts source items, so it is converted through bytes: 8 halfwords to a word-wide
    // destination are (8 << 1) >> 2 = 4 items.
    channel.dst_count = (size << channel.src_width_log2) >> channel.dst_width_log2;
    channel.src_burst = kBurstItems[kControlSrcBurst.valueIn(word)];
    channel.dst_burst = kBurstItems[kControlDstBurst.valueIn(word)];
    channel.src_master = kControlSrcMaster.valueIn(word);
    channel.dst_master = kControlDstMaster.valueIn(word);
    // An increment of 0 keeps the address fixed, so every item goes through the same location.
    channel.src_incr = kControlSrcIncrement.valueIn(word) ? 1u << channel.src_width_log2 : 0;
    channel.dst_incr = kControlDstIncrement.valueIn(word) ? 1u << channel.dst_width_log2 : 0;
    channel.control = word;
    // A burst left open from the previous item would make step_channel skip the decision that
    // starts the new one.
    channel.src_burst_left = channel.dst_burst_left = 0;
    channel.src_resp = channel.dst_resp = 0;
}

void DmacEngine::latch_flow_control(DmacChannel& channel, uint32_t word) {
    using namespace dmac_fields;
    channel.src_line = static_cast<int32_t>(kConfigSrcLine.valueIn(word));
    channel.dst_line = static_cast<int32_t>(kConfigDstLine.valueIn(word));
    channel.flow = kConfigFlowControl.valueIn(word);
    // The line fields hold some number even when that side is memory; -1 keeps linkLine from
    // taking over a line that another channel may use.
    if (!peripheralSource(channel.flow)) channel.src_line = -1;
    if (!peripheralDestination(channel.flow)) channel.dst_line = -1;
    // In these flows a peripheral sets the length, so the count is only a flag: 1 while more may
    // come, 0 once a last request is seen.
    if (channel.flow >= 4) channel.src_count = channel.dst_count = 1;
    if (sourceEndsTransfer(channel.flow)) channel.last_pending = false;
}

void DmacEngine::link_channel(uint32_t n) {
    DmacChannel& channel = channels[n];
    // A null generator is accepted here and shows up as an Error state at the first access through
    // it.
    channel.src_gen = generators.read[channel.src_master];
    channel.src_big_endian = channel.src_master ? m2_big_endian : m1_big_endian;
    channel.dst_gen = generators.write[channel.dst_master];
    channel.dst_big_endian = channel.dst_master ? m2_big_endian : m1_big_endian;
    linkLine(n, channel.src_line);
    linkLine(n, channel.dst_line);
}

void DmacEngine::linkLine(uint32_t n, int32_t line) {
    if (line < 0) return;
    // A line serves one channel at a time: the latest link replaces the earlier one. The refresh
    // then picks up a request that was raised before the link existed.
    lines[line].linked_channel = static_cast<int32_t>(n);
    refresh_requests(static_cast<uint32_t>(line));
}

void DmacEngine::refresh_requests(uint32_t k) {
    const DmaRequestLine& line = lines[k];
    // Nothing is lost here: the words stay in the line and are read again when a channel is
    // linked.
    if (line.linked_channel < 0) return;
    DmacChannel& channel = channels[line.linked_channel];
    const uint32_t word = line.requestWord() & kAllRequests;
    // Both tests are needed, because one line may serve both sides of the same channel.
    if (channel.src_line == static_cast<int32_t>(k)) channel.src_req = word;
    if (channel.dst_line == static_cast<int32_t>(k)) channel.dst_req = word;
    // Any request bit wakes the channel, even one that cannot start a burst; the next step then
    // decides again and may return it to Waiting.
    if ((channel.src_req | channel.dst_req) != 0 && channel.state == ChannelState::Waiting)
        channel.state = ChannelState::Active;
}

// Returns false both at the end of the list, with the state untouched, and on a failed read, with
// the state set to Error; the caller must look at the state to tell them apart.
bool DmacEngine::load_next_lli(uint32_t n) {
    DmacChannel& channel = channels[n];
    // Taken before the loop, because the third word overwrites channel.lli while the fourth must
    // still come from the old item.
    const uint32_t address = channel.lli & dmac_fields::kLliItem.mask();
    if (address == 0) return false;
    qfx::TransactionGenerator* generator = generators.read[dmac_fields::kLliMaster.valueIn(channel.lli)];
    uint32_t words[4];
    for (uint32_t i = 0; i < 4; ++i) {
        // Words are applied as they arrive, so a failure at the third leaves the new addresses in
        // place with the old link and control.
        if (!generator || !generator->read32(address + 4 * i, &words[i], false)) {
            // Whatever the error mask says: the raw status is unmasked.
            channel.state = ChannelState::Error;
            errors_.raiseChannelError(n);
            return false;
        }
        switch (i) {
            case 0:
                channel.src_addr = words[0];
                break;
            case 1:
                channel.dst_addr = words[1];
                break;
            case 2:
                channel.lli = words[2] & ~dmac_fields::kLliZero.mask();
                break;
            default:
                decode_control(channel, words[3]);
                break;
        }
    }
    // decode_control has just put the transfer size in the counts, which these flows use as flags,
    // so the flags are set again.
    if (channel.flow > 3) channel.src_count = channel.dst_count = 1;
    channel.state = ChannelState::Active;
    link_channel(n);
    return true;
}

// Returns the unused budget, which must not be 0 on entry because a decision subtracts from it
// unchecked. Each decision costs 1 and each item read or written costs 1.
uint32_t DmacEngine::step_channel(DmacChannel& channel, uint32_t budget) {
    channel.preempted = false;
    for (;;) {
        Next next;
        if (channel.dst_burst_left == 0)
            next = destinationDecision(channel, budget);
        else if ((channel.fifo.size() >> channel.dst_width_log2) != 0)
            next = writeItems(channel, budget);
        else if (channel.src_burst_left != 0)
            next = readItems(channel, budget);
        else
            next = sourceDecision(channel, budget);
        // Stopping for budget or preemption leaves the channel Active with its open bursts intact,
        // so a later step resumes in mid-burst.
        if (next == Next::Continue && !channel.preempted && budget != 0) continue;
        if (next == Next::Wait) channel.state = ChannelState::Waiting;
        channel.preempted = false;
        return budget;
    }
}

DmacEngine::Next DmacEngine::destinationDecision(DmacChannel& channel, uint32_t& budget) {
    --budget;
    channel.fifo.compact();
    const uint32_t req = channel.dst_req;
    switch (channel.flow) {
        case 0:
        case 1:
        case 2:
        case 3:
            // A normal transfer ends in destinationBurstDone; a count of 0 here means that the
            // item had nothing to write from the start.
            if (channel.dst_count == 0) return endEmptyItem(channel);
            // A single request alone does not start a destination burst.
            if (peripheralDestination(channel.flow) && (req & kBurstRequest) == 0) return Next::Wait;
            takeBurst(channel.dst_count, channel.dst_burst, channel.dst_burst_left);
            return Next::Continue;
        case 4:
        case 5: {
            if (channel.dst_count == 0) return Next::Return;
            if (req == 0) return Next::Wait;
            const uint32_t items = (req & (kBurstRequest | kLastBurstRequest)) ? channel.dst_burst : 1;
            channel.dst_burst_left = items;
            // The burst just opened still runs; destinationBurstDone then sees the 0 and ends the
            // transfer.
            if (req & (kLastBurstRequest | kLastSingleRequest)) channel.dst_count = 0;
            // The source items that cover those destination items, rounded up.
            channel.src_count = ((1u << channel.src_width_log2) - 1 + (items << channel.dst_width_log2)) >>
                                channel.src_width_log2;
            return Next::Continue;
        }
        case 6:
            // Memory needs no request, so the burst opens at full size; endSource shortens it if
            // the source ends early.
            channel.dst_burst_left = channel.dst_burst;
            return Next::Continue;
        default:
            if ((req & kBurstRequest) == 0) return Next::Wait;
            channel.dst_burst_left = channel.dst_burst;
            return Next::Continue;
    }
}

DmacEngine::Next DmacEngine::endEmptyItem(DmacChannel& channel) {
    if ((channel.fifo.size() >> channel.dst_width_log2) != 0) return Next::Return;
    channel.state = ChannelState::Done;
    if (peripheralDestination(channel.flow))
        channel.dst_resp =
            channel.generate_clear ? (kTerminalCount | kClearResponse) : channel.dst_resp | kTerminalCount;
    return Next::Return;
}

DmacEngine::Next DmacEngine::writeItems(DmacChannel& channel, uint32_t& budget) {
    const uint32_t size = 1u << channel.dst_width_log2;
    const uint32_t items =
        std::min({channel.fifo.size() >> channel.dst_width_log2, budget, channel.dst_burst_left});
    channel.dst_burst_left -= items;
    budget -= items;
    for (uint32_t i = 0; i < items; ++i) {
        // After a failure the FIFO and address still stand at the item that failed, while the
        // burst count already excludes the whole batch.
        if (!writeItem(channel.dst_gen, channel.dst_big_endian, channel.dst_addr, channel.dst_width_log2,
                       channel.fifo.front(size))) {
            channel.state = ChannelState::Error;
            return Next::Return;
        }
        channel.fifo.consume(size);
        channel.dst_addr += channel.dst_incr;
    }
    return channel.dst_burst_left != 0 ? Next::Continue : destinationBurstDone(channel);
}

DmacEngine::Next DmacEngine::destinationBurstDone(DmacChannel& channel) {
    const bool toPeripheral = peripheralDestination(channel.flow);
    const bool clears = toPeripheral && channel.generate_clear;
    // When the source ends the transfer, the last request alone is not enough: data already read
    // must also have left the FIFO.
    const bool last = sourceEndsTransfer(channel.flow) ? channel.last_pending && channel.fifo.empty()
                                                       : channel.dst_count == 0;
    if (clears)
        channel.dst_resp = last ? (kTerminalCount | kClearResponse) : kClearResponse;
    else if (toPeripheral && last)
        channel.dst_resp |= kTerminalCount;
    if (last) {
        channel.state = ChannelState::Done;
        if (sourceEndsTransfer(channel.flow)) channel.last_pending = false;
        return Next::Return;
    }
    // A pending response ends the step, so the caller can deliver it before the next burst.
    if (clears || channel.dst_resp != 0) return Next::Return;
    return Next::Continue;
}

DmacEngine::Next DmacEngine::readItems(DmacChannel& channel, uint32_t& budget) {
    const uint32_t size = 1u << channel.src_width_log2;
    const uint32_t held = channel.fifo.size();
    // With fifo_size 16 and 3 bytes held, 13 bytes are free, which is 3 words. As at most 3 bytes
    // are held here, a fifo_size of 7 or more always has room for one item; the comparison keeps
    // the subtraction from wrapping.
    const uint32_t room = held < channel.fifo_size ? (channel.fifo_size - held) >> channel.src_width_log2 : 0;
    uint32_t items = std::min(room, budget);
    if (channel.src_burst_left <= items) {
        items = channel.src_burst_left;
        channel.src_burst_left = 0;
    } else {
        channel.src_burst_left -= items;
    }
    budget -= items;
    for (uint32_t i = 0; i < items; ++i) {
        uint32_t value;
        if (!readItem(channel.src_gen, channel.src_big_endian, channel.src_addr, channel.src_width_log2,
                      value)) {
            channel.state = ChannelState::Error;
            return Next::Return;
        }
        channel.fifo.append(value, size);
        channel.src_addr += channel.src_incr;
    }
    return channel.src_burst_left != 0 ? Next::Continue : sourceBurstDone(channel);
}

DmacEngine::Next DmacEngine::sourceBurstDone(DmacChannel& channel) {
    if (!peripheralSource(channel.flow)) return channel.src_resp != 0 ? Next::Return : Next::Continue;
    // In flow 4 each destination request reloads src_count, so 0 there means only that this
    // request is covered; dst_count tells whether it was the last one.
    const bool last =
        channel.flow == 4 ? channel.src_count == 0 && channel.dst_count == 0 : channel.src_count == 0;
    if (channel.generate_clear)
        channel.src_resp = last ? (kTerminalCount | kClearResponse) : kClearResponse;
    else if (last)
        channel.src_resp |= kTerminalCount;
    if (last && sourceEndsTransfer(channel.flow)) endSource(channel);
    if (channel.generate_clear || last || channel.src_resp != 0) return Next::Return;
    return Next::Continue;
}

void DmacEngine::endSource(DmacChannel& channel) {
    channel.last_pending = true;
    const uint32_t items = channel.fifo.size() >> channel.dst_width_log2;
    if (channel.dst_burst_left < items) {
        channel.dst_count = items - channel.dst_burst_left;
    } else {
        // The open burst shrinks to what the FIFO can supply: with 8 items due and 5 held it
        // becomes 5, so writing them empties the FIFO and completes the transfer.
        channel.dst_count = 0;
        channel.dst_burst_left = items;
    }
}

DmacEngine::Next DmacEngine::sourceDecision(DmacChannel& channel, uint32_t& budget) {
    --budget;
    // The FIFO does not wrap, so it must be compacted before a burst. At most 3 bytes remain here
    // and the largest burst, 256 words, appends 1024, so the end reaches at most 1027 of the 1028
    // bytes, even if writes come between the reads.
    channel.fifo.compact();
    // Halting stops only new source bursts; whole items already in the FIFO were written before
    // this point.
    if (channel.halt) return Next::Wait;
    if (channel.src_count == 0) return Next::Return;
    const uint32_t req = channel.src_req;
    switch (channel.flow) {
        case 0:
        case 1:
        case 5:
            takeBurst(channel.src_count, channel.src_burst, channel.src_burst_left);
            return Next::Continue;
        case 2:
        case 3:
        case 4:
            // A burst request wins when both are set. Unlike the destination side, a single
            // request is served here, with one item.
            if (req & kBurstRequest) {
                takeBurst(channel.src_count, channel.src_burst, channel.src_burst_left);
            } else if (req & kSingleRequest) {
                channel.src_count -= 1;
                channel.src_burst_left = 1;
            } else {
                return Next::Wait;
            }
            return Next::Continue;
        default:
            if (req == 0) return Next::Wait;
            channel.src_burst_left = (req & (kBurstRequest | kLastBurstRequest)) ? channel.src_burst : 1;
            // Clearing the flag lets sourceBurstDone recognise this burst as the last and call
            // endSource.
            if (req & (kLastBurstRequest | kLastSingleRequest)) channel.src_count = 0;
            return Next::Continue;
    }
}

void DmacEngine::clear_channels_and_lines() {
    for (DmacChannel& channel : channels) {
        // A fresh record drops the generators and line links as well, so link_channel must run
        // again before the channel can move data.
        DmacChannel cleared;
        cleared.number = channel.number;
        cleared.fifo_size = channel.fifo_size;
        cleared.generate_clear = channel.generate_clear;
        cleared.flow = channel.flow;
        cleared.last_pending = channel.last_pending;
        cleared.preempted = channel.preempted;
        channel = cleared;
    }
    for (DmaRequestLine& line : lines) {
        line.linked_channel = -1;
        // The hardware word is kept, because it mirrors what the peripheral last sent and a later
        // link must still see it.
        line.software = 0;
    }
}

}  // namespace loom::periph
