// The channel engine of the small DMA controller: decodes a channel's control
// and configuration words, chooses its generators and byte orders, fetches
// linked-list items, and steps an active channel within a work budget,
// moving source items through the channel FIFO to the destination as the
// flow-control code and the request lines allow and preparing the responses
// for the peripherals. The controller decides which channel is current,
// sends the responses and turns Done and Error into status.
#pragma once

#include <array>
#include <cstdint>

#include "peripherals/dmac/dmac_channel.h"

namespace loom::periph {

class DmacEngine {
public:
    // The controller's raw error status: a failed linked-list fetch sets the
    // channel's bit and updates the interrupt outputs.
    class ErrorStatus {
    public:
        virtual void raiseChannelError(uint32_t channel) = 0;

    protected:
        ~ErrorStatus() = default;
    };

    // Per bus master (0: busmaster0, 1: busmaster1); not owned.
    struct Generators {
        std::array<qfx::TransactionGenerator*, 2> read{};
        std::array<qfx::TransactionGenerator*, 2> write{};
    };

    explicit DmacEngine(ErrorStatus& errors);

    // Sets the fields the control word describes, stores it, and clears
    // both burst counters and both responses.
    void decode_control(DmacChannel& channel, uint32_t word);
    // The part of a configuration write that enables a disabled channel:
    // request lines and flow control.
    void latch_flow_control(DmacChannel& channel, uint32_t word);
    // Generators and byte orders for both sides; the channel's lines linked
    // to it, its requests taken from them.
    void link_channel(uint32_t n);
    // The next linked-list item through the master that `lli` bit 0 selects;
    // false when there is none or a read failed (Error, raw error bit set).
    bool load_next_lli(uint32_t n);
    // Moves data of an Active channel; `budget` is at least 1. Returns what
    // is left of it.
    uint32_t step_channel(DmacChannel& channel, uint32_t budget);
    // The linked channel's requests taken again from line `k`'s word; a
    // Waiting channel with a request becomes Active.
    void refresh_requests(uint32_t k);
    // Every channel to its cleared state (number, FIFO size, generate_clear,
    // flow, last_pending and preempted kept) and every line unlinked without
    // software bits (its hardware word kept).
    void clear_channels_and_lines();

    std::array<DmacChannel, kDmacChannelCount> channels;
    std::array<DmaRequestLine, kDmacLineCount> lines;
    Generators generators;
    bool m1_big_endian = false;
    bool m2_big_endian = false;

private:
    enum class Next { Continue, Return, Wait };

    Next destinationDecision(DmacChannel& channel, uint32_t& budget);
    Next writeItems(DmacChannel& channel, uint32_t& budget);
    Next destinationBurstDone(DmacChannel& channel);
    Next readItems(DmacChannel& channel, uint32_t& budget);
    Next sourceBurstDone(DmacChannel& channel);
    Next sourceDecision(DmacChannel& channel, uint32_t& budget);
    // A destination decision with nothing left to write: the item ends as a
    // completed last burst does.
    Next endEmptyItem(DmacChannel& channel);
    void endSource(DmacChannel& channel);
    void linkLine(uint32_t n, int32_t line);

    ErrorStatus& errors_;
};

}  // namespace loom::periph
