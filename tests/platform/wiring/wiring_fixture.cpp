/*
 * Builds the children and the composite that the wiring tests drive. A value arriving at a child's
 * input is stored as text in one shared list, so tests can compare the order across ports as well
 * as the values. The composite tells the wiring code which port or child a row means, using the
 * members its constructor fills.
 */
#include "tests/platform/wiring/wiring_fixture.h"

#include <stdexcept>

#include "framework/connect/behaviour_binding.h"

namespace wiring_test {

TestPart::TestPart(const std::string& qualifiedName) : loom::Component(qualifiedName, nullptr) {
    publishMasterPort("out", &out_);
    for (uint32_t e = 0; e < 4; ++e) publishMasterPortIndexed("outs", &outs_[e], e);
    publishSlavePort("in", &addInput("in").port);
    for (uint32_t e = 0; e < 4; ++e)
        publishSlavePortIndexed("ins", &addInput("ins[" + std::to_string(e) + "]").port, e);
    publishSlavePort("value", &value_);
    loom::bindBehaviour<&TestPart::doReadAccess>(bus_.connector.doReadAccess, this);
    publishSlavePort("bus", &bus_);
}

void TestPart::driveElement(uint32_t element, int value) {
    outs_[element].connector.setValue(static_cast<loom::SignalState>(value));
}

// Each Input is allocated on its own so that its address survives growth of the vector: the
// published port and the bound behaviour both point into it.
TestPart::Input& TestPart::addInput(const std::string& name) {
    auto& input = inputs_.emplace_back(std::make_unique<Input>());
    input->owner = this;
    input->name = name;
    loom::bindBehaviour<&Input::setValue>(input->port.connector.setValue, input.get());
    return *input;
}

void TestPart::Input::setValue(loom::SignalState state) {
    owner->received.push_back(name + " " + std::to_string(static_cast<int>(state)));
}

// wiring_ is the last member declared, so the ports and the map already exist when it is built.
// The map is still empty then; the body adds the children.
TestComposite::TestComposite(const gen::WiringTable& table)
    : loom::Component("board:composite", nullptr), wiring_(*this, *this, table) {
    publishSlavePort("sig_in", &sigIn_);
    for (uint32_t e = 0; e < 2; ++e) publishMasterPortIndexed("sig_out", &sigOut_[e], e);
    for (const char* name : {"a", "b", "c", "r"}) {
        auto* part = new TestPart(std::string("board.composite:") + name);
        addChildComponent(part);
        parts_[name] = part;
    }
    decoder_ = new qfx::BusDecoder("board.composite:decoder");
    addChildComponent(decoder_);
}

// `element` counts only for sig_out, where it must be 0 or 1.
loom::Port* TestComposite::ownPort(uint32_t row, uint32_t element) {
    if (row == kSigIn) return &sigIn_;
    return &sigOut_[element];
}

// An unknown name throws instead of giving null, so a mistyped row shows at once.
loom::ComponentBase* TestComposite::wiredChild(const char* instance) {
    const std::string name = instance;
    if (name == "decoder") return decoder_;
    const auto found = parts_.find(name);
    if (found == parts_.end()) throw std::logic_error("no child " + name);
    return found->second;
}

}  // namespace wiring_test
