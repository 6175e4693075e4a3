/*
 * Models a bank of sixteen pins as register state reached over a bus. Bus and debug accesses both
 * enter `read` and `write`, which screen the access and its address and pass it to `read_register`
 * and `write_register`. Those pick the state word by offset, and data writes end in
 * `drive_output`. Pin values take the other direction: `setInput` stores them and
 * `update_interrupt` derives the pending bits from the type, polarity and enable words, so a
 * change to those words shows in the pending bits only at the next input update.
 */
#include "peripherals/gpio/qwell_gpio.h"

#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/common/access_rules.h"
#include "peripherals/common/identification.h"
#include "peripherals/common/register_lanes.h"
#include "peripherals/gpio/gpio_port_only.h"
#include "peripherals/gpio/gpio_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

constexpr uint64_t kGpioWindowBytes = 0x1000;
constexpr uint32_t kGpioPins = 0xFFFF;
constexpr loom::periph::AccessRule kGpioAccess = loom::periph::AccessRule::WordLanes;

constexpr bool isWindow(uint32_t offset) {
    return offset >= GPIO_LOW_WINDOW && offset < GPIO_WINDOWS_END;
}

// The rows in the debug view, each masked window at its last word.
constexpr auto gpioDebugView() {
    // A window's last word, such as 0x7FC, carries a full byte mask, so the row shows all eight
    // pins; at the window's start the mask is 0 and the row would read 0.
    auto view = loom::debugViewOf<loom::debugViewCount(kGpioRegisterRows)>(kGpioRegisterRows);
    for (loom::LeafRegisterRow& row : view)
        if (isWindow(row.number)) row.number += kGpioWindowLastWord;
    return view;
}

// `kLeaf` takes a pointer into this array, so it must have static storage and not be a local of
// the function.
constexpr auto kGpioView = gpioDebugView();

// The pin mask a masked window's offset carries (offset bits 9:2).
constexpr uint32_t windowMask(uint32_t offset) {
    // 0x43C gives 0x10F, cut to mask 0x000F; 0x83C shifted left by 6 gives 0x20F00, cut to 0x0F00,
    // the same four bits one byte higher.
    return offset < GPIO_HIGH_WINDOW ? (offset >> 2) & 0xFF : (offset << 6) & 0xFF00;
}

constexpr bool isPair(uint32_t offset) {
    return offset >= GPIO_OUTENSET && offset <= GPIO_INTPOLCLR && offset % 4 == 0;
}

// A pair's set register is at a multiple of 8, its clear register 4 above.
constexpr bool isClear(uint32_t offset) {
    return offset % 8 != 0;
}

}  // namespace

const loom::LeafDescription Component__QWELL_GPIO::kLeaf = {
    &catalog::kQWELL_GPIO, {}, nullptr, 0, kGpioView.data(), kGpioView.size(), &kQwellGpioPorts};

loom::ComponentBase* catalog::construct_QWELL_GPIO(const char* name, loom::SimulationEngine* engine,
                                                   const loom::Params& params) {
    return loom::constructGenerated<Component__QWELL_GPIO>(name, engine, params);
}

Component__QWELL_GPIO::Component__QWELL_GPIO(const char* qualifiedName, loom::SimulationEngine* engine,
                                             const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* busSlave = createChild(catalog::kQWELL_GPIO.children[0]);

    loom::bindBehaviour<&Component__QWELL_GPIO::setInput>(GPIO_In.connector.setValue, this);
    loom::bindBehaviour<&Component__QWELL_GPIO::read>(device.connector.read, this);
    loom::bindBehaviour<&Component__QWELL_GPIO::write>(device.connector.write, this);
    // Debug accesses run the same functions as bus accesses, so they have the same side effects: a
    // debug write to DATA drives `GPIO_Out` too.
    loom::bindBehaviour<&Component__QWELL_GPIO::read>(device.connector.debugRead, this);
    loom::bindBehaviour<&Component__QWELL_GPIO::write>(device.connector.debugWrite, this);

    publishSlavePort("GPIO_In", &GPIO_In);
    publishSlavePort("qfxbus", &qfxbus);
    publishMasterPort("GPIO_Out", &GPIO_Out);
    publishMasterPort("GPIO_Intr", &GPIO_Intr);
    publishMasterPort("GPIO_MIS", &GPIO_MIS);

    // Bus traffic passes through the child: in at its `qfxbus_s` port, out at its `device` port to
    // this component's `device`, where `read` and `write` are bound.
    qfxbus.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device);

    applyOwnParameters();
}

Component__QWELL_GPIO::~Component__QWELL_GPIO() = default;

qfx::Tx_Result Component__QWELL_GPIO::read(qfx::ReadTransaction tx) {
    if (!loom::periph::acceptsRead(kGpioAccess, tx)) return loom::periph::REFUSED_ACCESS;
    const uint64_t address = tx.getAddress();
    // The range check comes before the cast to 32 bits, so no high address bits are lost. Beyond
    // the window a read succeeds with 0, and inside it 0x402 reads the word at 0x400.
    const uint32_t value =
        address < kGpioWindowBytes ? read_register(static_cast<uint32_t>(address & ~uint64_t{3})) : 0;
    loom::periph::answerRegisterRead(tx, value);
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result Component__QWELL_GPIO::write(qfx::WriteTransaction tx) {
    if (!loom::periph::acceptsWrite(kGpioAccess, tx)) return loom::periph::REFUSED_ACCESS;
    const uint64_t address = tx.getAddress();
    if (address < kGpioWindowBytes)
        write_register(static_cast<uint32_t>(address), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

// The `readRegister` override calls this directly, without the access, range and alignment steps
// of `read`. An offset that matches no case reads 0.
uint32_t Component__QWELL_GPIO::read_register(uint32_t offset) {
    if (offset == GPIO_DATA) return data_;
    if (offset == GPIO_DATAOUT) return dataOut_;
    if (isPair(offset)) return pairWord(offset);
    if (offset == GPIO_INTSTATUSCLR) return intPending_;
    if (isWindow(offset)) return masked_read(windowMask(offset));
    if (loom::periph::isIdentificationOffset(offset))
        return loom::periph::identificationRegister(kGpioIdentity, offset);
    return 0;
}

void Component__QWELL_GPIO::write_register(uint32_t offset, uint32_t value) {
    if (offset == GPIO_DATA || offset == GPIO_DATAOUT) {
        // A DATA write sets both words, while a DATAOUT write leaves `data_` as it was.
        if (offset == GPIO_DATA) data_ = value;
        dataOut_ = value;
        drive_output();
    } else if (isPair(offset)) {
        uint32_t& word = pairWord(offset);
        // Only the bits that are 1 in `value` act: with the word at 0x00F0, writing 0x0030 to the
        // clear register leaves 0x00C0, and to the set register leaves 0x00F0.
        word = isClear(offset) ? word & ~value : word | value;
    } else if (offset == GPIO_INTSTATUSCLR) {
        // The acknowledgement: the written bits stop pending until the next
        // input update evaluates them again.
        intPending_ &= ~value;
        // The line is driven again from what remains, so it stays asserted while another bit is
        // pending.
        drive_interrupt();
    } else if (isWindow(offset)) {
        masked_write(value, windowMask(offset));
    }
}

uint32_t& Component__QWELL_GPIO::pairWord(uint32_t offset) {
    uint32_t Component__QWELL_GPIO::*const words[] = {
        &Component__QWELL_GPIO::outen_,   &Component__QWELL_GPIO::altfunc_, &Component__QWELL_GPIO::inten_,
        &Component__QWELL_GPIO::inttype_, &Component__QWELL_GPIO::intpol_,
    };
    // Requires an offset accepted by `isPair`, since the index is not checked here. For 0x024 it
    // is (0x24 - 0x10) / 8 = 2, `inten_`, the same as for 0x020; the table must keep the register
    // order.
    return this->*words[(offset - GPIO_OUTENSET) / 8];
}

uint32_t Component__QWELL_GPIO::masked_read(uint32_t mask) const {
    // Pins with their `outen_` bit set read from `data_`, the others from `portIn_`. With `outen_`
    // 0x000F, `data_` 0x0005, `portIn_` 0x00A3 and mask 0x00FF the result is 0x00A5.
    return mask & kGpioPins & ((data_ & outen_) | (portIn_ & ~outen_));
}

void Component__QWELL_GPIO::masked_write(uint32_t value, uint32_t mask) {
    // Bits outside the mask keep their value: 0x00AA written with mask 0x000F over 0x1234 gives
    // 0x123A.
    dataOut_ = (value & mask) | (dataOut_ & ~mask);
    drive_output();
}

void Component__QWELL_GPIO::drive_output() {
    if (!GPIO_Out.connector.setValue.isUnbound()) GPIO_Out.connector.setValue(dataOut_);
}

void Component__QWELL_GPIO::setInput(unsigned int value) {
    portIn_ = irqIn_ = value & kGpioPins;
    update_interrupt();
}

void Component__QWELL_GPIO::update_interrupt() {
    const uint32_t t = inttype_, p = intpol_, n = irqIn_, o = irqLastIn_;
    const uint32_t level = ~t & (p ^ n);
    // With type and polarity 1, a pin going from 0 to 1 sets its bit here; with polarity 0, going
    // from 1 to 0 sets it in the falling term.
    const uint32_t rising = t & p & n & ~o;
    const uint32_t falling = t & ~p & o & ~n;
    intPending_ = (level | rising | falling) & inten_ & kGpioPins;
    drive_interrupt();
    // Stored last, because the edge terms above compare the new input with the previous one.
    irqLastIn_ = irqIn_ & kGpioPins;
}

void Component__QWELL_GPIO::drive_interrupt() {
    if (GPIO_Intr.connector.setValue.isUnbound()) return;
    GPIO_Intr.connector.setValue(intPending_ != 0 ? loom::SignalState::Asserted
                                                  : loom::SignalState::Released);
}

void Component__QWELL_GPIO::initAfterChildren() {
    irqIn_ = irqLastIn_ = 0;
}

void Component__QWELL_GPIO::resetOwnState(int) {
    data_ = dataOut_ = 0;
}

void Component__QWELL_GPIO::resetAfterChildren(int) {
    // With the previous input taken as 0, a pin still high at the next input update counts as a
    // rising edge.
    irqLastIn_ = 0;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
