// The DMA engine's enumerations that register fields hold and trace fields
// carry. Each is four bytes wide; a field of one carries the numeric value,
// named or not.
#pragma once

#include <cstdint>

namespace ns_uvo_dmac {

// Request type of a trigger input.
enum class TriggerReqType : std::uint32_t { SINGLE = 0, LAST_SINGLE = 1, BLOCK = 2, LAST_BLOCK = 3 };

// Acknowledge type of a trigger input.
enum class TriggerAckType : std::uint32_t { OKAY = 0, LAST_OKAY = 1, DENY = 2 };

// Trigger type (SRCTRIGINTYPE, DESTRIGINTYPE, TRIGOUTTYPE); 1 names nothing.
enum class trig_type_t : std::uint32_t { SW_ONLY = 0, HW = 2, INTERNAL = 3 };

// Trigger mode (SRCTRIGINMODE, DESTRIGINMODE); 1 names nothing.
enum class trig_mode_t : std::uint32_t { COMMAND = 0, DMA_FLOW = 2, PERIPH_FLOW = 3 };

// Transfer type in X or Y (XTYPE, YTYPE).
enum class transtype_t : std::uint32_t { DISABLE = 0, CONTINUE = 1, WRAP = 2, FILL = 3 };

// What autoreload restores (REGRELOADTYPE); 2, 4 and 6 reload the sizes only.
enum class autoreload_t : std::uint32_t {
    DISABLED = 0,
    SIZES = 1,
    SRCADDR_AND_SIZES = 3,
    DESADDR_AND_SIZES = 5,
    ADDRESSES_AND_SIZES = 7,
};

// When done is asserted (DONETYPE).
enum class donetype_t : std::uint32_t { NO_DONE = 0, END_OF_COMMAND = 1, END_OF_AUTORESTART = 3 };

// State of one side of a channel.
enum class thread_state_t : std::uint32_t {
    RUNNING = 0,
    WAIT_FOR_START = 1,
    WAIT_FOR_NEXT_TRANS = 2,
    WAIT_FOR_TRIGGER = 3,
};

}  // namespace ns_uvo_dmac
