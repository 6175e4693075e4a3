// The secure control register block: its type rows and factory,
// construction, init and reset, and the signals it sends.
#include "peripherals/securectrl/tqb2_securectrl.h"

#include <iterator>
#include <string>
#include <type_traits>

#include "bus/master/bus_master_factory.h"
#include "framework/component/message_severity.h"
#include "framework/composite/leaf_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/generated/indexed_binding.h"
#include "peripherals/catalog/catalog_child_factories.h"
#include "peripherals/common/identification.h"
#include "peripherals/securectrl/gating_geometry.h"
#include "peripherals/securectrl/securectrl_debug_view.h"
#include "peripherals/securectrl/tqb2_securectrl_filters.h"
#include "peripherals/securectrl/tqb2_securectrl_port_only.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

namespace sc = loom::periph::secctrl;
using loom::boolParameter;
using loom::intParameter;

// These values index kParameters, so the two must keep the same order; a row inserted in one alone
// makes the later parameters read their neighbour's value. The expansion parameters are named by
// their first row only: APBPPCEXP_DIS0 is row 8, and the four APB rows put AHBPPCEXP_DIS0 at row
// 12.
enum ParameterRow : size_t {
    NSC_CFG_0_ROW,
    NSC_CFG_1_ROW,
    DISABLE_GATING_ROW,
    FLASH_BLOCK_CFG_ROW,
    SRAM_BLOCK_CFG_ROW,
    FLASH_WATERMARK_ROW,
    SRAM_WATERMARK_ROW,
    PLATFORM_TYPE_ROW,
    APBPPCEXP_DIS0_ROW,
    AHBPPCEXP_DIS0_ROW = APBPPCEXP_DIS0_ROW + sc::EXPANSION_COUNT,
};

// clang-format off
constexpr loom::ParameterRow kParameters[] = {
    boolParameter("NSC_CFG_0", false, false, "Whether 0x10000000..0x1FFFFFFF is non-secure-callable"),
    boolParameter("NSC_CFG_1", false, false, "Whether 0x30000000..0x3FFFFFFF is non-secure-callable"),
    boolParameter("DISABLE_GATING", false, false, "Disable Memory gating logic"),
    intParameter("FLASH_BLOCK_CFG", 0, 49, 3, "0x3", false, "Flash Block size configuration"),
    intParameter("SRAM_BLOCK_CFG", 0, 49, 3, "0x3", false, "SRAM Block size configuration"),
    boolParameter("FLASH_WATERMARK_SUPPORTED", true, false, "Flash Watermark supported"),
    boolParameter("SRAM_WATERMARK_SUPPORTED", true, false, "SRAM Watermark supported"),
    intParameter("platform_type", 0, 4, 0, "0", false, "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300"),
    intParameter("APBPPCEXP_DIS0", 0, 0xFFFF, 0, "0x0000", false, "Disables support for individual bits on the APBNSPPCEXP0 and APBPPPCEXP0 buses"),
    intParameter("APBPPCEXP_DIS1", 0, 0xFFFF, 0, "0x0000", false, "Disables support for individual bits on the APBNSPPCEXP1 and APBPPPCEXP1 buses"),
    intParameter("APBPPCEXP_DIS2", 0, 0xFFFF, 0, "0x0000", false, "Disables support for individual bits on the APBNSPPCEXP2 and APBPPPCEXP2 buses"),
    intParameter("APBPPCEXP_DIS3", 0, 0xFFFF, 0, "0x0000", false, "Disables support for individual bits on the APBNSPPCEXP3 and APBPPPCEXP3 buses"),
    intParameter("AHBPPCEXP_DIS0", 0, 0xFFFF, 0, "0x0000", false, "Disables support for individual bits on the AHBNSPPCEXP0 and AHBPPPCEXP0 buses"),
    intParameter("AHBPPCEXP_DIS1", 0, 0xFFFF, 0, "0x0000", false, "Disables support for individual bits on the AHBNSPPCEXP1 and AHBPPPCEXP1 buses"),
    intParameter("AHBPPCEXP_DIS2", 0, 0xFFFF, 0, "0x0000", false, "Disables support for individual bits on the AHBNSPPCEXP2 and AHBPPPCEXP2 buses"),
    intParameter("AHBPPCEXP_DIS3", 0, 0xFFFF, 0, "0x0000", false, "Disables support for individual bits on the AHBNSPPCEXP3 and AHBPPPCEXP3 buses"),
};
// clang-format on

enum Child : size_t {
    // The values index kChildren, and the first four also index the constructor's array of slaves.
    // The bus slaves must therefore stay first and in this order, with the mapper and the bus
    // master after them.
    BUSSLAVE_S_TQB2,
    BUSSLAVE_NS_TQB2,
    BUSSLAVE_S_TARN,
    BUSSLAVE_NS_TARN,
    BUS_MAPPER,
    IDAU_MASTER
};

// Makes the child row of one register window. The four windows differ only in the instance name
// and in the filter type that decides how the child's parameters are seen; the list of size values
// is common to them.
template <class Filter>
constexpr loom::GeneratedChildRow mapWindow(const char* instanceName) {
    return {instanceName, &catalog::busSlaveFactory, &loom::makeParameterFilter<Filter>,
            secctrl_filters::kMapWindowSizeValues, std::size(secctrl_filters::kMapWindowSizeValues)};
}

// In the order of the Child enumeration. The last two children take no parameter filter and no
// fixed values.
const loom::GeneratedChildRow kChildren[] = {
    mapWindow<ParameterFilter_busslave_s_tqb2_of_QFXBusSlave_to_TQB2_SecureCtrl>("busslave_s_tqb2"),
    mapWindow<ParameterFilter_busslave_ns_tqb2_of_QFXBusSlave_to_TQB2_SecureCtrl>("busslave_ns_tqb2"),
    mapWindow<ParameterFilter_busslave_s_tarn_of_QFXBusSlave_to_TQB2_SecureCtrl>("busslave_s_tarn"),
    mapWindow<ParameterFilter_busslave_ns_tarn_of_QFXBusSlave_to_TQB2_SecureCtrl>("busslave_ns_tarn"),
    {"bus_mapper", &catalog::busModifierFactory, nullptr, nullptr, 0},
    {"idau_busmaster", &qfx::createBusMasterFactory, nullptr, nullptr, 0},
};

// The Tarn maps' identification, stored at reset.

}  // namespace

const loom::GeneratedTypeInfo Component__TQB2_SecureCtrl::kType = {"TQB2_SecureCtrl", "Peripheral",
                                                                   "TQB2 Secure Control Register Block"};

// Joins the type's names, parameters, children and constructor into the one row the factory below
// is defined from. It keeps pointers to the tables above, which have static storage and so outlive
// every instance.
const loom::GeneratedTypeRow Component__TQB2_SecureCtrl::kRow = {
    &kType,    kParameters,          std::size(kParameters),
    kChildren, std::size(kChildren), &loom::constructGenerated<Component__TQB2_SecureCtrl>};

// Handed to the LeafComponent base by the constructor. It adds the debug registers, whose
// numbering has to agree with the order of the register rows, and the port description.
const loom::LeafDescription Component__TQB2_SecureCtrl::kLeaf = {
    &kRow, {}, nullptr, 0, sc::kDebugRegisters.data(), sc::DEBUG_REGISTER_COUNT, &kSecureCtrlPorts};

ZRK_DEFINE_LEAF_FACTORY(TQB2_SecureCtrl, Component__TQB2_SecureCtrl::kRow)

Component__TQB2_SecureCtrl::Component__TQB2_SecureCtrl(const char* qualifiedName,
                                                       loom::SimulationEngine* engine,
                                                       const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf),
      nscCfg0_(integerParameter(NSC_CFG_0_ROW) != 0),
      nscCfg1_(integerParameter(NSC_CFG_1_ROW) != 0),
      platformType_(static_cast<uint32_t>(integerParameter(PLATFORM_TYPE_ROW))) {
    // Relies on the expansion rows being consecutive: for n = 2 it reads row 10, APBPPCEXP_DIS2,
    // and row 14, AHBPPCEXP_DIS2.
    for (uint32_t n = 0; n < sc::EXPANSION_COUNT; ++n) {
        apbExpDisable_[n] = static_cast<uint32_t>(integerParameter(APBPPCEXP_DIS0_ROW + n));
        ahbExpDisable_[n] = static_cast<uint32_t>(integerParameter(AHBPPCEXP_DIS0_ROW + n));
    }
    // The block sizes have to be settled before the look-up tables below are sized from them. The
    // status bits are what let the two memories share one error status word and one interrupt.
    flash_.blockCfg = usedBlockCfg(FLASH_BLOCK_CFG_ROW, "FLASH_BLOCK_CFG");
    flash_.watermarkSupported = integerParameter(FLASH_WATERMARK_ROW) != 0;
    flash_.statusBit = sc::SEC_ERR_FLASH_BIT;
    sram_.blockCfg = usedBlockCfg(SRAM_BLOCK_CFG_ROW, "SRAM_BLOCK_CFG");
    sram_.watermarkSupported = integerParameter(SRAM_WATERMARK_ROW) != 0;
    sram_.statusBit = sc::SEC_ERR_SRAM_BIT;
    // The only place here where the tables are sized and zeroed. resetRegisters leaves them alone,
    // so their contents survive a reset, and the length depends on the block size: 512 words for
    // the default of 3.
    for (GatedMemory* memory : {&flash_, &sram_})
        memory->gating.lut.assign(sc::gatingGeometry(memory->blockCfg).tableWords, 0);

    // The children must exist before the connections below can look up their ports. The array is
    // filled in the order of the Child values, which index it.
    loom::ComponentBase* slaves[] = {
        createChild(kChildren[BUSSLAVE_S_TQB2]), createChild(kChildren[BUSSLAVE_NS_TQB2]),
        createChild(kChildren[BUSSLAVE_S_TARN]), createChild(kChildren[BUSSLAVE_NS_TARN])};
    loom::ComponentBase* mapper = createChild(kChildren[BUS_MAPPER]);
    loom::ComponentBase* idauMaster = createChild(kChildren[IDAU_MASTER]);

    // Gives every register a defined value before a handler can be reached through a port. It only
    // assigns members, so nothing is sent while the ports are still unconnected.
    resetRegisters();
    bindBehaviours();
    publishPorts();

    // Each register map is reached in two steps: the published port leads to a bus slave child,
    // and the child's "device" port leads to the member whose read and write handlers were bound
    // above. The secure and non-secure maps of both layouts follow the same pattern.
    qfxbus_secure_tqb2.connectTo(slaves[BUSSLAVE_S_TQB2]->findPort("qfxbus_s"));
    qfxbus_secure_tarnss.connectTo(slaves[BUSSLAVE_S_TARN]->findPort("qfxbus_s"));
    slaves[BUSSLAVE_S_TQB2]->findPort("device")->connectTo(&secureTqb2Device_);
    slaves[BUSSLAVE_S_TARN]->findPort("device")->connectTo(&secureTarnDevice_);
    qfxbus_nonsecure_tqb2.connectTo(slaves[BUSSLAVE_NS_TQB2]->findPort("qfxbus_s"));
    qfxbus_nonsecure_tarnss.connectTo(slaves[BUSSLAVE_NS_TARN]->findPort("qfxbus_s"));
    slaves[BUSSLAVE_NS_TQB2]->findPort("device")->connectTo(&nonSecureTqb2Device_);
    slaves[BUSSLAVE_NS_TARN]->findPort("device")->connectTo(&nonSecureTarnDevice_);
    // Memory traffic passes from the filter input through the mapper to the filter output. The
    // mapper's control port leads back to this component, whose remap handler takes the gating
    // decision for the accesses.
    mem_gating_filter_in.connectTo(mapper->findPort("qfxbus_s"));
    mapper->findPort("qfxbus_m")->connectTo(&mem_gating_filter_out);
    mapper->findPort("control")->connectTo(&mapperControl_);
    // The attribution port is driven by the bus master child; this component issues its
    // transactions through the child's control port, using the generator obtained in
    // initAfterChildren.
    idauMaster->findPort("qfxbus_m")->connectTo(&idau);
    transactionMaster_.connectTo(idauMaster->findPort("control"));

    applyOwnParameters();
}

Component__TQB2_SecureCtrl::~Component__TQB2_SecureCtrl() = default;

// A block size whose table would have no word is replaced by the largest
// one the gating supports.
uint32_t Component__TQB2_SecureCtrl::usedBlockCfg(size_t row, const char* name) {
    // The parameter's range is 0 to 49, so the value is never negative and the cast keeps it.
    const auto given = static_cast<uint32_t>(integerParameter(row));
    // For a 4 MiB window, 12 means 32 blocks of 128 KiB, just one table word; 13 would give 16
    // blocks, less than a word.
    if (given <= sc::BLOCK_CFG_LARGEST) return given;
    reportMessage(getHierarchicalName() + ": " + name + " " + std::to_string(given) +
                      " is not supported, using " + std::to_string(sc::BLOCK_CFG_LARGEST),
                  loom::kSeverityError);
    // The error is reported but construction goes on, so the caller always gets a block size that
    // yields at least one table word. The sizing of the table and computeBlockMax depend on that.
    return sc::BLOCK_CFG_LARGEST;
}

// Read at every decision.
bool Component__TQB2_SecureCtrl::gatingDisabled() const {
    // Not copied to a member in the constructor, unlike the NSC settings and the platform type.
    return integerParameter(DISABLE_GATING_ROW) != 0;
}

// Debug accesses are bound to the same handlers as bus accesses, so a debugger's write to a
// register has the same side effects as one made by software. Each map has its own pair of
// handlers, which is how a handler knows the layout without examining the address.
void Component__TQB2_SecureCtrl::bindBehaviours() {
    loom::bindBehaviour<&Self::readTqb2Secure>(secureTqb2Device_.connector.read, this);
    loom::bindBehaviour<&Self::writeTqb2Secure>(secureTqb2Device_.connector.write, this);
    loom::bindBehaviour<&Self::readTqb2Secure>(secureTqb2Device_.connector.debugRead, this);
    loom::bindBehaviour<&Self::writeTqb2Secure>(secureTqb2Device_.connector.debugWrite, this);
    loom::bindBehaviour<&Self::readTarnSecure>(secureTarnDevice_.connector.read, this);
    loom::bindBehaviour<&Self::writeTarnSecure>(secureTarnDevice_.connector.write, this);
    loom::bindBehaviour<&Self::readTarnSecure>(secureTarnDevice_.connector.debugRead, this);
    loom::bindBehaviour<&Self::writeTarnSecure>(secureTarnDevice_.connector.debugWrite, this);
    loom::bindBehaviour<&Self::readTqb2NonSecure>(nonSecureTqb2Device_.connector.read, this);
    loom::bindBehaviour<&Self::writeTqb2NonSecure>(nonSecureTqb2Device_.connector.write, this);
    loom::bindBehaviour<&Self::readTqb2NonSecure>(nonSecureTqb2Device_.connector.debugRead, this);
    loom::bindBehaviour<&Self::writeTqb2NonSecure>(nonSecureTqb2Device_.connector.debugWrite, this);
    loom::bindBehaviour<&Self::readTarnNonSecure>(nonSecureTarnDevice_.connector.read, this);
    loom::bindBehaviour<&Self::writeTarnNonSecure>(nonSecureTarnDevice_.connector.write, this);
    loom::bindBehaviour<&Self::readTarnNonSecure>(nonSecureTarnDevice_.connector.debugRead, this);
    loom::bindBehaviour<&Self::writeTarnNonSecure>(nonSecureTarnDevice_.connector.debugWrite, this);
    // In these three families every input answers "getValue" as well as "setValue", so both
    // handlers are given.
    bindInputFamily<&Self::mpcInput, &Self::mpcValue>(mpc_in);
    bindInputFamily<&Self::ppcInput, &Self::ppcValue>(ppc_in);
    bindInputFamily<&Self::mscInput, &Self::mscValue>(msc_in);
    // The bridge inputs answer no "getValue".
    for (uint32_t i = 0; i < sc::INPUT_COUNT; ++i) {
        // The adapter carries the index i along with this, so one method serves all the inputs and
        // learns from its argument which one changed.
        auto& setValue = brg_in[i].connector.setValue;
        setValue.addBindingAdapter(
            std::remove_reference_t<decltype(setValue)>::adapter<&Self::bridgeInput>(this, i));
    }
    // Connects the gating decision to the mapper; the filter below it answers queries about the
    // platform type.
    loom::bindBehaviour<&Self::remap>(mapperControl_.connector.remap, this);
    loom::bindBehaviour<&Self::filterPlatform>(filter_platform_type.connector.filter, this);
}

// SetValue and GetValue are member functions that take the input's index as an extra argument.
// Passing them as template arguments lets each family keep its own handlers while the binding loop
// is written once.
template <auto SetValue, auto GetValue>
void Component__TQB2_SecureCtrl::bindInputFamily(InputPorts& inputs) {
    for (uint32_t i = 0; i < sc::INPUT_COUNT; ++i) {
        // The variable is a reference, so its decltype is a reference type too; the reference has
        // to be removed before the static member adapter can be named.
        auto& setValue = inputs[i].connector.setValue;
        setValue.addBindingAdapter(
            std::remove_reference_t<decltype(setValue)>::template adapter<SetValue>(this, i));
        auto& getValue = inputs[i].connector.getValue;
        getValue.addBindingAdapter(
            std::remove_reference_t<decltype(getValue)>::template adapter<GetValue>(this, i));
    }
}

// The names given here are those by which the ports are known outside, so renaming one breaks the
// boards that connect to it. The framework is given the addresses of members, which means the
// ports must stay where they are for as long as the component lives.
void Component__TQB2_SecureCtrl::publishPorts() {
    publishMasterPort("dbgen_out", &dbgen_out);
    publishMasterPort("niden_out", &niden_out);
    publishMasterPort("spiden_out", &spiden_out);
    publishMasterPort("spniden_out", &spniden_out);
    publishMasterPort("nsdefslv_out", &nsdefslv_out);
    for (uint32_t i = 0; i < cpuwait_out.size(); ++i)
        publishMasterPortIndexed("cpuwait_out", &cpuwait_out[i], i);
    // The number stands inside the name, as in "dma0_secure", so the name is put together here and
    // the port is published as a single one.
    for (uint32_t n = 0; n < dma_secure.size(); ++n)
        publishMasterPort("dma" + std::to_string(n) + "_secure", &dma_secure[n]);
    publishMasterPort("SecureErrorIRQ", &SecureErrorIRQ);
    publishMasterPort("apbnsppc0", &apbnsppc0);
    publishMasterPort("apbnsppc1", &apbnsppc1);
    for (uint32_t n = 0; n < sc::EXPANSION_COUNT; ++n)
        publishMasterPortIndexed("ahbnsppcexp", &ahbnsppcexp[n], n);
    for (uint32_t n = 0; n < sc::EXPANSION_COUNT; ++n)
        publishMasterPortIndexed("apbnsppcexp", &apbnsppcexp[n], n);
    publishMasterPort("apbpppc0", &apbpppc0);
    publishMasterPort("apbpppc1", &apbpppc1);
    for (uint32_t n = 0; n < sc::EXPANSION_COUNT; ++n)
        publishMasterPortIndexed("ahbpppcexp", &ahbpppcexp[n], n);
    for (uint32_t n = 0; n < sc::EXPANSION_COUNT; ++n)
        publishMasterPortIndexed("apbpppcexp", &apbpppcexp[n], n);
    publishMasterPort("security_resp", &security_resp);
    publishSlavePort("qfxbus_secure_tqb2", &qfxbus_secure_tqb2);
    publishSlavePort("qfxbus_secure_tarnss", &qfxbus_secure_tarnss);
    publishSlavePort("qfxbus_nonsecure_tqb2", &qfxbus_nonsecure_tqb2);
    publishSlavePort("qfxbus_nonsecure_tarnss", &qfxbus_nonsecure_tarnss);
    publishSlavePort("mem_gating_filter_in", &mem_gating_filter_in);
    publishMasterPort("mem_gating_filter_out", &mem_gating_filter_out);
    publishMasterPort("idau", &idau);
    for (uint32_t i = 0; i < sc::INPUT_COUNT; ++i) publishSlavePortIndexed("mpc_in", &mpc_in[i], i);
    publishMasterPort("mpc_out", &mpc_out);
    for (uint32_t i = 0; i < sc::INPUT_COUNT; ++i) publishSlavePortIndexed("ppc_in", &ppc_in[i], i);
    publishMasterPort("ppc_out", &ppc_out);
    for (uint32_t i = 0; i < sc::INPUT_COUNT; ++i) publishSlavePortIndexed("msc_in", &msc_in[i], i);
    publishMasterPort("msc_out", &msc_out);
    for (uint32_t i = 0; i < sc::INPUT_COUNT; ++i) publishSlavePortIndexed("brg_in", &brg_in[i], i);
    publishMasterPort("brg_out", &brg_out);
    publishSlavePort("filter_platform_type", &filter_platform_type);
}

// Sets stored values only and sends nothing; the constructor calls it before any port is
// connected. At a reset, resetOwnState has to drive the outputs afterwards.
void Component__TQB2_SecureCtrl::resetRegisters() {
    ctrl_ = sc::CTRL_RESET;
    secErrState_ = 0;
    cpuWait_ = sc::CPUWAIT_RESET;
    ahbSelCtrl0_ = apbSelCtrl0_ = ahbSApCtrl0_ = apbSApCtrl0_ = 0;
    ahbNsApCtrl0_ = apbNsApCtrl0_ = 0;
    // The block size, watermark support and status bit come from parameters and are kept. blkMax
    // is cleared although it derives from the block size, so computeBlockMax must follow before it
    // is used.
    for (GatedMemory* memory : {&flash_, &sram_}) {
        memory->ctrl = 0;
        memory->rbar = 0;
        memory->rlar = sc::X_WMK_RLAR_RESET;
        memory->blkMax = 0;
        memory->blkIdx = 0;
    }
    secRespCfg_ = nscCfg_ = secPpcIntEn_ = secMscIntEn_ = brgIntEn_ = nsMscExp_ = 0;
    apbNsPpc_ = apbSPPpc_ = apbNsPPpc_ = {};
    ahbNsPpcExp_ = apbNsPpcExp_ = ahbSPPpcExp_ = apbSPPpcExp_ = ahbNsPPpcExp_ = apbNsPPpcExp_ = {};
}

// Runs once the children are initialised. The control register starts from CTRL_INIT here, and a
// later reset replaces that with CTRL_RESET.
void Component__TQB2_SecureCtrl::initAfterChildren() {
    ctrl_ = sc::CTRL_INIT;
    computeBlockMax(flash_);
    computeBlockMax(sram_);
    // Both gatings pulse the same interrupt line; the bit each sets in the status word tells the
    // handler which memory was concerned.
    flash_.gating.errorPort.connectTo(&SecureErrorIRQ);
    sram_.gating.errorPort.connectTo(&SecureErrorIRQ);
    // With nothing bound at the other end there is no generator to ask for, and the pointer stays
    // null instead of an unbound call being made. Code that uses the generator has to allow for
    // null, as the next statement does.
    idauGenerator_.reset(transactionMaster_.connector.createTransactionGenerator.isUnbound()
                             ? nullptr
                             : transactionMaster_.connector.createTransactionGenerator());
    if (idauGenerator_) idauGenerator_->setAttributes(qfx::TransactionAttributes{});
}

// For a block size of 3 the result is 511, and for 12, where one word covers the whole window, it
// is 0.
void Component__TQB2_SecureCtrl::computeBlockMax(GatedMemory& memory) {
    memory.blkMax = sc::gatingGeometry(memory.blockCfg).blockMax;
}

// Before the children: the registers, re-driven through their complements
// so that every output is sent.
void Component__TQB2_SecureCtrl::resetOwnState(int) {
    // Must come first, since it clears the registers that are set to their complements below;
    // called later, it would undo that preparation.
    resetRegisters();
    computeBlockMax(flash_);
    computeBlockMax(sram_);
    // With every bit set, a write of 0 changes all of them. Had the register been left at 0, old
    // and new value would be equal, and receivers could keep what they were sent before the reset.
    ahbSelCtrl0_ = ~uint32_t{0};
    writeAhbSelCtrl0(0);
    // The masters without an AHBSELCTRL0 bit take their security from
    // NSMSCEXP, which holds all four: its reset value makes them secure.
    for (uint32_t n = sc::AHBSELCTRL0_DMA_COUNT; n < dma_secure.size(); ++n)
        sendDmaSecurity(n, nsMscExp_, sc::NSMSCEXP_DMA0_BIT + n);
    // The same method for the debug and default slave lines: each bit of the old value differs
    // from the reset value about to be written.
    ctrl_ = ~sc::CTRL_RESET;
    writeCtrl(sc::CTRL_RESET);
    // Only platform type 0 has its wait lines driven from here. For the other types cpuWait_
    // simply holds the reset value assigned by resetRegisters.
    if (platformType_ == 0) {
        cpuWait_ = ~sc::CPUWAIT_RESET;
        writeCpuWait(sc::CPUWAIT_RESET);
    }
}

// After the children: the recorded inputs, the expansion words, the gating
// and the attribution records.
void Component__TQB2_SecureCtrl::resetAfterChildren(int) {
    // Forgets the recorded input levels without calling the input handlers, so a source that is
    // still active counts again only when it sends its value anew.
    mpcFlags_ = ppcFlags_ = mscFlags_ = 0;
    // The stored expansion words were already zeroed in resetOwnState; this brings the receivers
    // on these two families of ports to the same value.
    for (uint32_t n = 0; n < sc::EXPANSION_COUNT; ++n) {
        sendValue(apbnsppcexp[n], 0);
        sendValue(apbpppcexp[n], 0);
    }
    // Comes after the control, watermark and blkMax values have been reset, and works with look-up
    // tables that still hold their words from before the reset.
    updateMemoryGating();
    // The two settings were read in the constructor, so each reset programs the same answer:
    // NSC_CFG_0 for the range at 0x10000000 and NSC_CFG_1 for the one at 0x30000000.
    programIdauNsc(nscCfg0_, sc::NSC_REGION0);
    programIdauNsc(nscCfg1_, sc::NSC_REGION1);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
