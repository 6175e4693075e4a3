// The warning memory: a component that answers every access to a range in
// which nothing else is mapped. Reads return a configured constant, writes
// are dropped, and either may be reported as a warning and answered with an
// abort. A bus slave child "qfxbusslave" turns the bus traffic on "qfxbus"
// into device calls.
#pragma once

#include <string>

#include "bus/exclusive/warning_memory_access.h"
#include "bus/protocol/bus_ports.h"
#include "debug/core/basic_target_info.h"
#include "debug/core/glr_component_factory.h"
#include "framework/component/component.h"

namespace WarningMemory_NS {

class WarningMemory : public loom::Component {
public:
    // The bus slave child covers 4 GiB with 8-byte beats.
    static constexpr uint64_t kSlaveBytes = uint64_t{1} << 32;
    static constexpr int32_t kSlaveWidthCode = 3;

    WarningMemory(const std::string& name, loom::SimulationEngine* context, const loom::Params& params);
    ~WarningMemory() override;

    const WarningMemorySettings& settings() const { return settings_; }

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);
    void warn(const std::string& text);

    WarningMemorySettings settings_;
    qfx::Device device_;
    qfx::Bus qfxbus_;
};

class WarningMemory_Factory : public loom::GLRComponentFactory {
public:
    // The type's description, built once per process and kept until exit.
    static BasicTargetInfo& bti();

    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override;
};

// A new factory holding one reference, with one entry under the empty path.
loom::GLRComponentFactory* createWarningMemoryFactory();

}  // namespace WarningMemory_NS
