// The bus slave's debug interface: it names the slave to debuggers and
// carries the slave's four trace sources.
#pragma once

#include <cstdint>
#include <string>

#include "bus/records/far_atomic.h"
#include "bus/slave/bus_slave.h"
#include "debug/qedi/qedi_base.h"
#include "framework/trace/trace_source.h"

namespace qfx {

class BusSlave::BusSlave_QEDI : public loom::QEDIBase {
public:
    // DMI_OPERATION values of "DMI_BUS_SLAVE".
    enum DmiOperation : uint32_t {
        CHANNEL_READ_ACCESS_READ = 0,
        CHANNEL_READ_ACCESS_WRITE = 1,
        CHANNEL_WRITE_ACCESS_READ = 2,
        CHANNEL_WRITE_ACCESS_WRITE = 3,
        CLEAR = 4,
        SET_STORAGE = 5,
    };
    // ACCESS_RESULT values of "ATOMIC_SLAVE_ACCESS".
    enum AtomicResult : uint32_t { SUCCESS = 0, READ_FAIL = 1, WRITE_FAIL = 2 };
    // DIRECTION values of the unmonitored-exclusive warning.
    enum Direction : uint32_t { WRITE = 0, READ = 1 };

    using Bytes = loom::size_and_pointer<16>;

    struct warning_uninitialized_data_read_t
        : trace_source_t<void(unsigned long, unsigned char, unsigned long, unsigned long)> {
        void describeFields() override;
    };
    struct warning_unmonitored_exclusive_access_t : trace_source_t<void(unsigned long, bool, unsigned int)> {
        void describeFields() override;
    };
    struct atomic_slave_access_t
        : trace_source_t<void(unsigned int, unsigned long, bool, far_atomic::far_atomic_op_t, unsigned int,
                              Bytes, Bytes, Bytes, Bytes)> {
        void describeFields() override;
    };
    struct bus_slave_dmi_t : trace_source_t<void(unsigned int, unsigned long, unsigned int, unsigned long)> {
        void describeFields() override;
    };

    // Target name "QFXBusSlave", the bus library's release as version.
    BusSlave_QEDI(const std::string& instanceName, loom::ComponentBase* systemComponent);

    // Describes the four sources and lists them in the trace registry, in
    // member order.
    void registerSources();

    warning_uninitialized_data_read_t uninitializedRead;
    warning_unmonitored_exclusive_access_t unmonitoredExclusive;
    atomic_slave_access_t atomicAccess;
    bus_slave_dmi_t dmi;
};

}  // namespace qfx
