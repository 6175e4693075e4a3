/*
 * Turns the script's accesses into bus transactions. Each read or write builds fresh attributes
 * and a descriptor over a local buffer, and the generator issues them in the one request context
 * the master keeps. The checked forms wrap the plain ones and compare the status before the value,
 * so a mismatch ends the process at that step.
 */
#include "scripted_master.h"

#include "bus/records/transaction_attributes.h"
#include "script_check.h"

namespace periph_rig {

namespace {

// Encodes a beat size as its power of two: 4 gives 2 and 8 gives 3. A size between powers rounds
// up; 0 and 1 both give 0.
int32_t log2Of(uint32_t size) {
    int32_t code = 0;
    while ((1u << code) < size) ++code;
    return code;
}

// The first byte is the least significant: EF 00 00 BE gives 0xBE0000EF. An empty vector gives 0.
uint64_t littleEndian(const std::vector<uint8_t>& bytes) {
    uint64_t value = 0;
    for (size_t k = 0; k < bytes.size() && k < 8; ++k) value |= uint64_t{bytes[k]} << (8 * k);
    return value;
}

}  // namespace

ScriptedMaster::ScriptedMaster(const std::string& name, loom::Port* slavePort)
    : master_(name, nullptr), generator_(master_.createRandomContextTransactionGenerator()) {
    master_.busPort.connectTo(slavePort);
}

qfx::TransactionAttributes ScriptedMaster::attributesOf(const Access& access) const {
    qfx::TransactionAttributes attributes;
    attributes.masterId = access.masterId;
    attributes.userValue = access.userFlags;
    if (access.flags & PRIVILEGED) attributes.flags |= qfx::attr::PRIVILEGED;
    if (access.flags & NON_SECURE) attributes.flags |= qfx::attr::SECURITY_BIT0;
    if (access.flags & DEBUG) attributes.flags |= qfx::attr::DEBUG;
    return attributes;
}

qfx::AccessDescriptor ScriptedMaster::descriptorOf(const Access& access, uint8_t* data) const {
    qfx::AccessDescriptor descriptor;
    descriptor.size = log2Of(access.size);
    descriptor.beats = access.beats;
    descriptor.data = data;
    return descriptor;
}

qfx::Tx_Result ScriptedMaster::read(const Access& access, std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> buffer(size_t{access.size} * access.beats);
    const qfx::TransactionAttributes attributes = attributesOf(access);
    qfx::AccessDescriptor descriptor = descriptorOf(access, buffer.data());
    const qfx::Tx_Result result = generator_->read(&attributes, &context_, access.address, descriptor);
    bytes = result.isOK() ? std::move(buffer) : std::vector<uint8_t>{};
    return result;
}

qfx::Tx_Result ScriptedMaster::write(const Access& access, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> buffer(bytes);
    // Fits the data to size x beats: short data is padded with zeros, and bytes beyond that are
    // dropped.
    buffer.resize(size_t{access.size} * access.beats);
    const qfx::TransactionAttributes attributes = attributesOf(access);
    qfx::AccessDescriptor descriptor = descriptorOf(access, buffer.data());
    return generator_->write(&attributes, &context_, access.address, descriptor);
}

uint64_t ScriptedMaster::readChecked(const std::string& step, const Access& access, uint64_t expected,
                                     qfx::Tx_Result result) {
    std::vector<uint8_t> bytes;
    check(step + " result", result.status, read(access, bytes).status);
    const uint64_t value = littleEndian(bytes);
    // When a failure is expected there are no bytes to compare, so `expected` is ignored and 0 is
    // returned.
    if (result.isOK()) check(step + " value", expected, value);
    return value;
}

void ScriptedMaster::writeChecked(const std::string& step, const Access& access, uint64_t value,
                                  qfx::Tx_Result result) {
    std::vector<uint8_t> bytes(access.size);
    // The index wraps at 8 to keep the shift below 64.
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(value >> (8 * (k % 8)));
    check(step + " result", result.status, write(access, bytes).status);
}

}  // namespace periph_rig
