// Breakpoint requests and descriptions exchanged with debuggers. Layouts
// are fixed: a request is 1116 bytes, so it is laid out on 4-byte
// boundaries; read its 64-bit fields by value, not through pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debug/core/qedi_memory_records.h"
#include "debug/core/text_field.h"

namespace quorix {

enum QEDIBptType : uint32_t {
    QEDI_BPT_PROGRAM = 0,
    QEDI_BPT_MEMORY = 1,
    QEDI_BPT_REGISTER = 2,
    QEDI_BPT_INST_STEP = 3,
    QEDI_BPT_PROGRAM_RANGE = 4,
    QEDI_BPT_EXCEPTION = 5,
};

// Types above this value are user-defined.
constexpr uint32_t kLastPredefinedBptTypeRange = 0x7FFF;

// Trigger bits of memory and register breakpoints.
enum : uint8_t {
    QEDI_BPT_TRIGGER_READ = 1u << 0,
    QEDI_BPT_TRIGGER_WRITE = 1u << 1,
    QEDI_BPT_TRIGGER_BIT2 = 1u << 2,
};

// 1 enables a breakpoint, any other value disables it.
using QEDIBptConfigure_t = uint32_t;

#pragma pack(push, 4)
struct QEDIBptRequest_t {
    QEDIAddress_t address;
    uint64_t sizeOfAddressRange = 0;
    uint32_t enabled = 0;
    char conditions[kTextFieldSize] = {};
    uint8_t useFormalCondition = 0;
    uint32_t conditionOperator = 0;
    uint8_t formalConditionRest[28] = {};
    uint32_t type = QEDI_BPT_PROGRAM;
    uint32_t regNumber = 0;
    uint32_t temporary = 0;
    uint8_t triggerType = 0;
    uint32_t reserved7 = 0;
};
#pragma pack(pop)

static_assert(offsetof(QEDIBptRequest_t, sizeOfAddressRange) == 24, "layout");
static_assert(offsetof(QEDIBptRequest_t, enabled) == 32, "layout");
static_assert(offsetof(QEDIBptRequest_t, conditions) == 36, "layout");
static_assert(offsetof(QEDIBptRequest_t, useFormalCondition) == 1060, "layout");
static_assert(offsetof(QEDIBptRequest_t, conditionOperator) == 1064, "layout");
static_assert(offsetof(QEDIBptRequest_t, formalConditionRest) == 1068, "layout");
static_assert(offsetof(QEDIBptRequest_t, type) == 1096, "layout");
static_assert(offsetof(QEDIBptRequest_t, regNumber) == 1100, "layout");
static_assert(offsetof(QEDIBptRequest_t, temporary) == 1104, "layout");
static_assert(offsetof(QEDIBptRequest_t, triggerType) == 1108, "layout");
static_assert(offsetof(QEDIBptRequest_t, reserved7) == 1112, "layout");
static_assert(sizeof(QEDIBptRequest_t) == 1116, "layout");

struct alignas(8) QEDIBptDescription_t {
    uint32_t id = 0;
    uint32_t padding = 0;
    QEDIBptRequest_t request;
    uint32_t reserved = 0;
};

static_assert(offsetof(QEDIBptDescription_t, request) == 8, "layout");
static_assert(offsetof(QEDIBptDescription_t, reserved) == 1124, "layout");
static_assert(sizeof(QEDIBptDescription_t) == 1128, "layout");

}  // namespace quorix
