#include "small_block.h"

#include "framework/connect/behaviour_binding.h"
#include "peripherals/common/access_rules.h"
#include "peripherals/common/identification.h"
#include "peripherals/common/register_lanes.h"

namespace periph_rig {

namespace {

constexpr uint64_t CTRL = 0x00;
constexpr uint64_t ADDR = 0x04;
constexpr uint64_t GO = 0x08;
constexpr uint64_t DATA = 0x0C;
constexpr uint64_t WINDOW = 0x1000;
constexpr loom::periph::IdentificationValues IDENTITY{0x8AB, 2, 0x00, 0,
                                                      loom::periph::DesignerLayout::Jep106};
constexpr auto RULE = loom::periph::AccessRule::WordRegister;

}  // namespace

SmallBlock::SmallBlock(const std::string& name)
    : loom::Component(name, nullptr), slave_(name + ".busslave", nullptr, WINDOW, 2) {
    slave_.setAccess(0, WINDOW - 1, qfx::ACCESS_READ_WRITE, qfx::DO_DOWNSTREAM_BUS_ACCESS);
    loom::bindBehaviour<&SmallBlock::read>(device_.connector.read, this);
    loom::bindBehaviour<&SmallBlock::write>(device_.connector.write, this);
    loom::bindBehaviour<&SmallBlock::read>(device_.connector.debugRead, this);
    loom::bindBehaviour<&SmallBlock::write>(device_.connector.debugWrite, this);
    slave_.devicePort().connectTo(&device_);
    masterPort.initialise(0, "master", this, nullptr);
    writeTrace_.addField("OFFSET", "register offset", QTX::v1::kFieldUnsigned, 4, 0);
    writeTrace_.addField("VALUE", "written value", QTX::v1::kFieldUnsigned, 4, 0);
    traces.addEventSource(&writeTrace_);
}

uint32_t SmallBlock::readRegister(uint64_t offset) const {
    const uint64_t word = offset & ~uint64_t{3};
    if (loom::periph::isIdentificationOffset(word))
        return loom::periph::identificationRegister(IDENTITY, word);
    switch (word) {
        case CTRL:
            return ctrl_;
        case ADDR:
            return addr_;
        case DATA:
            return data_;
        default:
            return 0;
    }
}

void SmallBlock::writeRegister(uint64_t offset, uint32_t value) {
    writeTrace_.fire(static_cast<uint32_t>(offset), value);
    switch (offset) {
        case CTRL:
            ctrl_ = value & 1;
            irqOut.connector.setValue(ctrl_ ? loom::SignalState::Asserted : loom::SignalState::Released);
            break;
        case ADDR:
            addr_ = value;
            break;
        case GO:
            fetch();
            break;
        default:
            break;
    }
}

void SmallBlock::fetch() {
    uint8_t bytes[4] = {};
    qfx::AccessDescriptor descriptor;
    descriptor.size = 2;
    descriptor.data = bytes;
    qfx::TransactionAttributes attributes;
    attributes.masterId = 7;
    attributes.flags = qfx::attr::PRIVILEGED;
    qfx::RequestContext context;
    const qfx::Tx_Result result = masterPort.read(&attributes, &context, addr_, descriptor);
    data_ = result.isOK() ? uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                                uint32_t{bytes[3]} << 24
                          : result.status;
}

qfx::Tx_Result SmallBlock::read(qfx::ReadTransaction tx) {
    if (!loom::periph::acceptsRead(RULE, tx)) return loom::periph::REFUSED_ACCESS;
    loom::periph::answerRegisterRead(tx, readRegister(tx.getAddress()));
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result SmallBlock::write(qfx::WriteTransaction tx) {
    if (!loom::periph::acceptsWrite(RULE, tx)) return loom::periph::REFUSED_ACCESS;
    writeRegister(tx.getAddress(), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

}  // namespace periph_rig
