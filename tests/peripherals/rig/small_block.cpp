/*
 * Implements a register block that sits behind a child bus slave. A bus access passes from the
 * published port through the child to the device connectors, where the access rule either refuses
 * it or lets it reach readRegister or writeRegister. Writes act at once: CTRL and LEVEL drive
 * their outputs, and GO runs a fetch through the master port that leaves its word or its error
 * status in DATA. The constructor must create the child before it can wire the two ends of that
 * path.
 */
#include "small_block.h"

#include <iterator>

#include "bus/slave/bus_slave_factory.h"
#include "framework/composite/leaf_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/common/access_rules.h"
#include "peripherals/common/identification.h"
#include "peripherals/common/register_lanes.h"

namespace periph_rig {

namespace {

enum Offset : uint32_t {
    CTRL = 0x00,
    ADDR = 0x04,
    GO = 0x08,
    DATA = 0x0C,
    LEVEL = 0x10,
    BUTTON = 0x14,
    STATUS = 0x18
};
// Seen over the bus, the low byte of the part number reads as 0xAB at 0xFE0, and revision 2 is the
// upper digit of the 0x2A at 0xFE8.
constexpr loom::periph::IdentificationValues IDENTITY{0x8AB, 2, 0x00, 0,
                                                      loom::periph::DesignerLayout::Jep106};
// Both directions share this rule. The scenarios rely on it to accept aligned byte and halfword
// reads, but to refuse halfword writes, misaligned reads and 8-byte reads.
constexpr auto RULE = loom::periph::AccessRule::WordRegister;

constexpr loom::ParameterRow kParameters[] = {
    loom::intParameter("diagnostics", 0, 4, 0, "0", true, "Diagnostics"),
};

constexpr loom::LeafRegisterRow kRegisters[] = {
    {"CTRL", CTRL, 32, "Control"}, {"ADDR", ADDR, 32, ""},   {"GO", GO, 32, ""},
    {"DATA", DATA, 32, ""},        {"LEVEL", LEVEL, 32, ""}, {"BUTTON", BUTTON, 32, ""},
    {"STATUS", STATUS, 32, ""},
};

// The bus slave's "size", hidden and fixed at 4096.
constexpr loom::ParameterRow kBusSlaveFilterRows[] = {
    {"size", 0x90000077, quorix::QEDI_PARAM_INT, "Addressable range of device (0 means 2^64)", 0,
     loom::kNoMinimum, loom::kNoMaximum, 0, "0"},
};
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_SmallBlock, kBusSlaveFilterRows)
const loom::PassedValue kBusSlaveValues[] = {{"size", "4096", nullptr, nullptr}};

loom::ComponentFactory* makeBusSlaveFactory() {
    return qfx::createBusSlaveFactory();
}

const loom::GeneratedChildRow kChildren[] = {
    {"busslave", &makeBusSlaveFactory,
     &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_SmallBlock>, kBusSlaveValues,
     std::size(kBusSlaveValues)},
};

}  // namespace

const loom::GeneratedTypeInfo SmallBlock::kType = {"SmallBlock", "Peripheral",
                                                   "A small register block of the rig"};
const loom::GeneratedTypeRow SmallBlock::kRow = {
    &kType,    kParameters,          std::size(kParameters),
    kChildren, std::size(kChildren), &loom::constructGenerated<SmallBlock>};
const loom::LeafDescription SmallBlock::kLeaf = {&kRow,  {}, nullptr, 0, kRegisters, std::size(kRegisters),
                                                 nullptr};

ZRK_DEFINE_LEAF_FACTORY(SmallBlock, SmallBlock::kRow)

SmallBlock::SmallBlock(const char* name, loom::SimulationEngine* engine, const loom::Params& params)
    : LeafComponent(name, engine, params, kLeaf) {
    loom::ComponentBase* busslave = createChild(kChildren[0]);
    loom::bindBehaviour<&SmallBlock::read>(device_.connector.read, this);
    loom::bindBehaviour<&SmallBlock::write>(device_.connector.write, this);
    // Debug accesses use the same handlers as normal ones, so they meet the same rule and have the
    // same side effects: a debug write of GO also starts a fetch.
    loom::bindBehaviour<&SmallBlock::read>(device_.connector.debugRead, this);
    loom::bindBehaviour<&SmallBlock::write>(device_.connector.debugWrite, this);
    loom::bindBehaviour<&SmallBlock::setEnable>(enableIn_.connector.setValue, this);
    // The port owns its bus master.
    master_.initialise(0, "master", nullptr, nullptr);

    publishSlavePort("qfxbus", &qfxbus_);
    publishMasterPort("irq_out", &irqOut_);
    publishMasterPort("master", &master_);
    publishMasterPort("level_out", &levelOut_);
    publishMasterPort("button", &button_);
    publishSlavePort("enable_in", &enableIn_);

    // Joins the path at both ends: the published port feeds the child's bus side, and the child's
    // device side calls the handlers bound above.
    qfxbus_.connectTo(busslave->findPort("qfxbus_s"));
    busslave->findPort("device")->connectTo(&device_);

    writeTrace_.addField("OFFSET", "register offset", QTX::v1::kFieldUnsigned, 4, 0);
    writeTrace_.addField("VALUE", "written value", QTX::v1::kFieldUnsigned, 4, 0);
    traces.addEventSource(&writeTrace_);
    applyOwnParameters();
}

// Returns the whole word that contains the offset, so 0x06 yields the word at 0x04; picking the
// addressed bytes is left to answerRegisterRead. GO and unassigned offsets read as 0.
uint32_t SmallBlock::readRegister(uint32_t offset) {
    const uint32_t word = offset & ~uint32_t{3};
    if (loom::periph::isIdentificationOffset(word))
        return loom::periph::identificationRegister(IDENTITY, word);
    switch (word) {
        case CTRL:
            return ctrl_;
        case ADDR:
            return addr_;
        case DATA:
            return data_;
        case LEVEL:
            return level_;
        case BUTTON:
            // Asks the connected peer on each read and keeps no copy. With nothing bound there is
            // no one to ask, and the register reads as 0.
            return button_.connector.getValue.isUnbound() ? 0 : button_.connector.getValue();
        case STATUS:
            return enabled_ ? 1 : 0;
        default:
            return 0;
    }
}

void SmallBlock::writeRegister(uint32_t offset, uint32_t value) {
    // Fires before the offset is decoded, so a write that changes nothing, such as one to DATA, is
    // traced too. Refused bus writes never get this far.
    writeTrace_.fire(offset, value);
    switch (offset) {
        case CTRL:
            ctrl_ = value & 1;
            // Drives the line on every CTRL write, even when bit 0 keeps its value, so writing 1
            // twice asserts twice.
            irqOut_.connector.setValue(ctrl_ ? loom::SignalState::Asserted : loom::SignalState::Released);
            break;
        case ADDR:
            addr_ = value;
            break;
        case GO:
            fetch();
            break;
        case LEVEL:
            level_ = value;
            levelOut_.connector.setValue(value);
            break;
        default:
            break;
    }
}

void SmallBlock::setEnable(loom::SignalState state) {
    enabled_ = state == loom::SignalState::Asserted;
}

// Completes inside the write of GO, so DATA is ready when that write returns. The descriptor
// points at a local array, which is enough because the read's result is used before the function
// ends.
void SmallBlock::fetch() {
    uint8_t bytes[4] = {};
    qfx::AccessDescriptor descriptor;
    // The size is a power of two: 2 means one beat of 4 bytes.
    descriptor.size = 2;
    descriptor.data = bytes;
    qfx::TransactionAttributes attributes;
    // The fetch carries its own identity and privilege, not those of the access that wrote GO.
    attributes.masterId = 7;
    attributes.flags = qfx::attr::PRIVILEGED;
    qfx::RequestContext context;
    const qfx::Tx_Result result = master_.read(&attributes, &context, addr_, descriptor);
    data_ = result.isOK() ? uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                                uint32_t{bytes[3]} << 24
                          : result.status;
}

qfx::Tx_Result SmallBlock::read(qfx::ReadTransaction tx) {
    // Refusing first keeps a bad access from reaching a register, and so from calling button's
    // getValue.
    if (!loom::periph::acceptsRead(RULE, tx)) return loom::periph::REFUSED_ACCESS;
    loom::periph::answerRegisterRead(tx, readRegister(static_cast<uint32_t>(tx.getAddress())));
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result SmallBlock::write(qfx::WriteTransaction tx) {
    if (!loom::periph::acceptsWrite(RULE, tx)) return loom::periph::REFUSED_ACCESS;
    writeRegister(static_cast<uint32_t>(tx.getAddress()), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

}  // namespace periph_rig
