// Reading a register by its name through a component's debug interface, as
// a debugger does without knowing the register ids.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "debug/core/qedi.h"
#include "debug/qedi/qedi_register_helpers.h"

namespace platform_test {

// The value of the register `name` of `target`; a test failure when it has none.
inline uint64_t registerNamed(quorix::QEDI& target, const char* name) {
    quorix::QEDIRegisterInfo_t info;
    uint32_t id = 0;
    bool found = false;
    while (!found && loom::findRegisterInfo(target, id, info)) {
        found = std::strcmp(info.name, name) == 0;
        if (!found) ++id;
    }
    if (!found) {
        ADD_FAILURE() << "no register " << name;
        return 0;
    }
    quorix::QEDIRegisterValue_t value;
    value.registerId = id;
    uint32_t done = 0;
    EXPECT_EQ(target.QEDIRegisterRead(1, &value, &done, 0), quorix::QEDI_RET_OK);
    uint64_t read = 0;
    std::memcpy(&read, value.bytes, sizeof read);
    return read;
}

}  // namespace platform_test
