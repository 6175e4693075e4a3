// A small composite wired by the shared wiring code: test children with
// signal outputs and recording signal inputs (single ports and arrays of
// four), a 32-bit value port, a bus slave port, and one real bus decoder;
// an own signal input and an own output array of two.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/interconnect/bus_decoder.h"
#include "bus/protocol/bus_ports.h"
#include "framework/component/component.h"
#include "framework/protocol/signal_port.h"
#include "framework/protocol/signal_protocols.h"
#include "platform/wiring/composite_wiring.h"

namespace wiring_test {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Records every value its inputs receive as "<port> <value>".
class TestPart : public loom::Component {
public:
    explicit TestPart(const std::string& qualifiedName);

    // Sends `value` out of "out" or of element `element` of "outs".
    void drive(int value) { out_.connector.setValue(static_cast<loom::SignalState>(value)); }
    void driveElement(uint32_t element, int value);

    std::vector<std::string> received;

private:
    struct Input {
        TestPart* owner;
        std::string name;
        loom::Signal port;
        void setValue(loom::SignalState state);
    };
    Input& addInput(const std::string& name);
    qfx::Tx_Result doReadAccess(qfx::DownstreamRequest<qfx::AccessRead>*) { return qfx::Tx_Result::OK; }

    loom::Signal out_;
    loom::Signal outs_[4];
    std::vector<std::unique_ptr<Input>> inputs_;
    gen::Value_45 value_;
    qfx::Bus bus_;
};

// Own ports: row 0 "sig_in", row 1 "sig_out" (two elements).
inline constexpr uint32_t kSigIn = 0;
inline constexpr uint32_t kSigOut = 1;

class TestComposite : public loom::Component, public gen::WiringHost {
public:
    // Children "a", "b", "c", "r" (TestPart) and "decoder".
    explicit TestComposite(const gen::WiringTable& table);

    loom::Port* ownPort(uint32_t row, uint32_t element) override;
    loom::ComponentBase* wiredChild(const char* instance) override;

    TestPart& part(const std::string& instance) { return *parts_.at(instance); }
    qfx::BusDecoder& decoder() { return *decoder_; }
    gen::CompositeWiring& wiring() { return wiring_; }
    // Sends `value` into the own input.
    void driveOwnInput(int value) { sigIn_.connector.setValue(static_cast<loom::SignalState>(value)); }

private:
    std::map<std::string, TestPart*> parts_;
    qfx::BusDecoder* decoder_ = nullptr;
    loom::Signal sigIn_;
    loom::Signal sigOut_[2];
    gen::CompositeWiring wiring_;
};

}  // namespace wiring_test
