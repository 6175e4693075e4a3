/*
 * Connects two bus windows to the display side and answers the register window itself. An image
 * access goes from `qfxbus` through its bus slave straight out of `VGA_memory`, without passing
 * any method here. A register access goes from `leds` through the other bus slave to `leds1`,
 * whose callbacks are bound to `read` and `write`; these unpack the transaction and leave the
 * decoding to `read_register` and `write_register`. No register value is stored: LED and switch
 * values are fetched from the connected signal ports on each read, and the identification word is
 * put together from the parameters.
 */
#include "peripherals/vga/tqb2_vga.h"

#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/common/register_lanes.h"
#include "peripherals/vga/vga_port_only.h"
#include "peripherals/vga/vga_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

namespace vga_fields = loom::periph::vga_fields;

// Indexes into the children of the catalog row, so the order here must match the order there.
enum VgaChild : size_t { VGA_REGISTER_SLAVE, VGA_IMAGE_SLAVE };
// Rows of the own parameter table.
enum VgaParameter : size_t { SCC_ID_AN, SCC_ID_VARIANT, SCC_ID_REVISION };

// Comes to 0x5C040000; `scc_id` ORs the three parameter fields into the zero bits.
constexpr uint32_t kSccIdFixedBits =
    (0x5Cu << vga_fields::kSccIdFixedHigh.lsb) | (0x4u << vga_fields::kSccIdFixedLow.lsb);

constexpr auto kVgaDebugView =
    loom::debugViewOf<loom::debugViewCount(loom::periph::kVgaRegisterRows)>(loom::periph::kVgaRegisterRows);

}  // namespace

const loom::LeafDescription Component__TQB2_VGA::kLeaf = {
    &catalog::kTQB2_VGA, {}, nullptr, 0, kVgaDebugView.data(), kVgaDebugView.size(), &kTqb2VgaPorts};

loom::ComponentBase* catalog::construct_TQB2_VGA(const char* name, loom::SimulationEngine* engine,
                                                 const loom::Params& params) {
    return loom::constructGenerated<Component__TQB2_VGA>(name, engine, params);
}

Component__TQB2_VGA::Component__TQB2_VGA(const char* qualifiedName, loom::SimulationEngine* engine,
                                         const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* registerSlave = createChild(catalog::kTQB2_VGA.children[VGA_REGISTER_SLAVE]);
    loom::ComponentBase* imageSlave = createChild(catalog::kTQB2_VGA.children[VGA_IMAGE_SLAVE]);

    // Debug accesses share the bus handlers, so a debugger's write at 0x004 really changes `LEDS`.
    auto& registers = leds1.connector;
    loom::bindBehaviour<&Component__TQB2_VGA::read>(registers.read, this);
    loom::bindBehaviour<&Component__TQB2_VGA::write>(registers.write, this);
    loom::bindBehaviour<&Component__TQB2_VGA::read>(registers.debugRead, this);
    loom::bindBehaviour<&Component__TQB2_VGA::write>(registers.debugWrite, this);

    publishSlavePort("qfxbus", &qfxbus);
    publishSlavePort("leds", &leds);
    publishSlavePort("leds1", &leds1);
    publishMasterPort("VGA_memory", &VGA_memory);
    publishMasterPort("LEDS", &LEDS);
    publishMasterPort("DIP_switches", &DIP_switches);

    leds.connectTo(registerSlave->findPort("qfxbus_s"));
    registerSlave->findPort("device")->connectTo(&leds1);
    qfxbus.connectTo(imageSlave->findPort("qfxbus_s"));
    imageSlave->findPort("device")->connectTo(&VGA_memory);

    applyOwnParameters();
}

Component__TQB2_VGA::~Component__TQB2_VGA() = default;

qfx::Tx_Result Component__TQB2_VGA::read(qfx::ReadTransaction tx) {
    // The mask is built in 64 bits so that the upper half of the address survives: 0x00D becomes
    // 0x00C, while 0x100000004 stays distinct from 0x004.
    loom::periph::answerRegisterRead(tx, read_register(tx.getAddress() & ~uint64_t{3}));
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result Component__TQB2_VGA::write(qfx::WriteTransaction tx) {
    // The address goes on unaligned on purpose: a write at 0x005 must not match `VGA_LED`.
    write_register(tx.getAddress(), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

// Matches exact word offsets, so the caller aligns first, as `read` does; 0x00D passed directly
// would give 0.
uint32_t Component__TQB2_VGA::read_register(uint64_t offset) {
    using namespace loom::periph;
    switch (offset) {
        case VGA_LED:
            return LEDS.connector.getValue();
        case VGA_DIP_SWITCHES:
            return DIP_switches.connector.getValue();
        case VGA_CONSTANT:
            return kVgaConstant;
        case VGA_SCC_ID:
            return scc_id();
        default:
            return 0;
    }
}

void Component__TQB2_VGA::write_register(uint64_t offset, uint32_t value) {
    // The whole 32-bit value is passed on, not only the eight LED bits.
    if (offset == loom::periph::VGA_LED) LEDS.connector.setValue(value);
}

// The parameter ranges keep the fields apart.
uint32_t Component__TQB2_VGA::scc_id() const {
    // With AN 0x1EE, variant 0 and revision 1 the parts are 0x5C040000, 0, 0x1EE0 and 1, together
    // 0x5C041EE1.
    return kSccIdFixedBits |
           static_cast<uint32_t>(integerParameter(SCC_ID_VARIANT) << vga_fields::kSccIdVariant.lsb) |
           static_cast<uint32_t>(integerParameter(SCC_ID_AN) << vga_fields::kSccIdApplicationNote.lsb) |
           static_cast<uint32_t>(integerParameter(SCC_ID_REVISION) << vga_fields::kSccIdRevision.lsb);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
