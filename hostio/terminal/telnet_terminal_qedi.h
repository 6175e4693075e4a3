// The terminal's debug interface: one register, "Port", that reads the TCP
// port the terminal listens on and cannot be written.
#pragma once

#include <cstdint>

#include "debug/qedi/qedi_interface.h"

class RawTerminal;

class TelnetTerminal_QEDI : public glr::QEDIInterface {
public:
    // The status a write of "Port" answers.
    static constexpr AccessFuncResult kReadOnly = 5;

    TelnetTerminal_QEDI(RawTerminal& terminal, loom::SimulationContext* context);

    AccessFuncResult registerReadAccess(uint32_t, uint8_t*, bool) override { return 0; }
    AccessFuncResult registerWriteAccess(uint32_t, const uint8_t*, bool) override { return 0; }

private:
    AccessFuncResult readPort(uint32_t registerNumber, uint8_t* out, bool doSideEffects);
    AccessFuncResult writePort(uint32_t registerNumber, const uint8_t* in, bool doSideEffects);

    RawTerminal& terminal_;
};
