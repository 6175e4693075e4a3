/*
 * Builds the audio stub from a child bus slave and two trivial access handlers. An access enters
 * at qfxbus, passes through the child "busslave" and comes out at the unpublished device port,
 * whose four behaviours lead to audio_device_read or audio_device_write. The rows before the
 * constructor describe the type, its child and its factory to the framework.
 */
#include "hostio/display/tqb2_audio.h"

#include <algorithm>
#include <iterator>

#include "debug/adapter/generated_adapter_rows.h"
#include "framework/composite/leaf_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/sched/simulation_engine.h"
#include "hostio/display/audio_filter.h"
#include "hostio/display/display_adapters.h"
#include "hostio/display/display_children.h"
#include "hostio/display/display_port_only.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// The child's "size" is fixed at 4096 by the passed values, while the filter decides how that
// parameter appears to users. The constructor creates its child from this same row.
const loom::GeneratedChildRow kAudioChildren[] = {
    {"busslave", &display::busSlaveFactory,
     &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_TQB2_Audio>,
     audio::kBusSlaveValues, std::size(audio::kBusSlaveValues)},
};

}  // namespace

const loom::GeneratedTypeInfo Component__TQB2_Audio::kType = {
    "TQB2_Audio", "Peripheral", "TQB2 Audio.",
    loom::kGeneratedAdapterRows[loom::generatedAdapterRowIndex("TQB2_Audio")].version};

const loom::GeneratedTypeRow Component__TQB2_Audio::kRow = {&kType,
                                                            nullptr,
                                                            0,
                                                            kAudioChildren,
                                                            std::size(kAudioChildren),
                                                            &loom::constructGenerated<Component__TQB2_Audio>};

const loom::LeafDescription Component__TQB2_Audio::kLeaf = {&kRow,   {}, nullptr,         0,
                                                            nullptr, 0,  &kTqb2AudioPorts};

namespace {
ZRK_GENERATED_FACTORY_CLASS(TQB2_Audio, Component__TQB2_Audio::kRow)
}  // namespace

// Each call allocates a new factory, which is handed to the caller as a raw pointer.
loom::ComponentFactory* makeTQB2AudioFactory() {
    return new TQB2_Audio_ComponentFactoryClass;
}

Component__TQB2_Audio::Component__TQB2_Audio(const char* qualifiedName, loom::SimulationEngine* engine,
                                             const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // The child has to exist before the wiring below, which looks up its ports.
    loom::ComponentBase* busslave = createChild(kAudioChildren[0]);

    auto& d = device.connector;
    loom::bindBehaviour<&Component__TQB2_Audio::audio_device_read>(d.read, this);
    loom::bindBehaviour<&Component__TQB2_Audio::audio_device_write>(d.write, this);
    // Debug accesses can share the normal handlers because these change no state.
    loom::bindBehaviour<&Component__TQB2_Audio::audio_device_read>(d.debugRead, this);
    loom::bindBehaviour<&Component__TQB2_Audio::audio_device_write>(d.debugWrite, this);

    publishSlavePort("qfxbus", &qfxbus);
    // These two connections complete the path: the outer port drives the child's bus side, and the
    // child's device side drives the handlers.
    qfxbus.connectTo(busslave->findPort("qfxbus_s"));
    busslave->findPort("device")->connectTo(&device);
    applyOwnParameters();
}

Component__TQB2_Audio::~Component__TQB2_Audio() = default;

quorix::QEDI* Component__TQB2_Audio::makeDebugAdapter() {
    return new Component__TQB2_Audio_QEDI(this, loom::systemComponentOf(engine_));
}

qfx::Tx_Result Component__TQB2_Audio::audio_device_read(qfx::ReadTransaction tx) {
    // Clears exactly the width of the access, so a 4-byte read yields four zero bytes.
    std::fill_n(tx.getData(), tx.getAccessWidth(), uint8_t{0});
    return qfx::Tx_Result::OK;
}

// The transaction is left unnamed because neither its address nor its data matters.
qfx::Tx_Result Component__TQB2_Audio::audio_device_write(qfx::WriteTransaction) {
    return qfx::Tx_Result::OK;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
