/*
 * Binds the port's connector so that plain and debug transactions share one pair of handlers,
 * while channel requests go to the counting end points.
 */
#include "cores/aborting_slave_port.h"

#include "framework/connect/behaviour_binding.h"

namespace velk {

AbortingSlavePort::AbortingSlavePort() : qfx::Bus(false) {
    auto& c = connector;
    loom::bindBehaviour<&AbortingSlavePort::abortRead>(c.read, this);
    loom::bindBehaviour<&AbortingSlavePort::abortWrite>(c.write, this);
    loom::bindBehaviour<&AbortingSlavePort::abortRead>(c.debugRead, this);
    loom::bindBehaviour<&AbortingSlavePort::abortWrite>(c.debugWrite, this);
    loom::bindBehaviour<&AbortingSlavePort::readRequest>(c.doReadAccess, this);
    loom::bindBehaviour<&AbortingSlavePort::writeRequest>(c.doWriteAccess, this);
}

// Transactions return this ABORT directly; the end points call it only for the counting and take
// their answer from their base class.
qfx::Tx_Result AbortingSlavePort::count(uint64_t address) {
    ++accesses_;
    lastAddress_ = address;
    return qfx::Tx_Result::ABORT;
}

}  // namespace velk
