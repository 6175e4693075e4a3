// The bus logger ("QFXBusLogger"): sits on a bus and traces the accesses
// (and, with "trace_snoops", the snoops) that pass it. A child bus mapper
// <1,64> carries the traffic; the logger owns its control port, sends every
// route to master port 0 and, only while somebody listens to an access
// source, makes itself the route's intermediary. Without listeners a route
// through the logger is cached like any other and the logger is not called.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bus/interconnect/bus_mapper_control.h"
#include "bus/interconnect/remap_transaction_intermediary.h"
#include "bus/protocol/bus_ports.h"
#include "debug/core/params.h"
#include "framework/component/component.h"
#include "framework/trace/trace_source.h"

namespace glr {
class QEDITraceStub;
}

namespace loom {
class ComponentTrace;
}

namespace qfx {

class BusMapperCore;

class QFXBusLogger : public loom::Component, public RemapTransactionIntermediary {
public:
    static constexpr uint32_t kMaxDataBytes = 4096;
    static constexpr uint32_t kMaxSnoopDataBytes = 128;

    using trace_access_base_t = trace_source_t<void(
        unsigned long, unsigned char, unsigned short, unsigned int, unsigned int, unsigned char,
        unsigned char, unsigned int, unsigned long, unsigned int, loom::size_and_pointer<kMaxDataBytes>)>;
    using trace_pre_access_base_t = trace_source_t<void(
        unsigned long, unsigned char, unsigned short, unsigned int, unsigned int, unsigned char, unsigned int,
        unsigned long, loom::size_and_pointer<kMaxDataBytes>)>;

    // "READ_ACCESS", "WRITE_ACCESS": an access with its response.
    class trace_access_t : public trace_access_base_t {
    public:
        void describeFields() override;
        void activationChanged(bool active) override;
        QFXBusLogger* owner = nullptr;  // set once the logger has named its sources
    };

    // "READ_ACCESS_START", "WRITE_ACCESS_START": an access as it starts.
    class trace_pre_access_t : public trace_pre_access_base_t {
    public:
        void describeFields() override;
        void activationChanged(bool active) override;
        QFXBusLogger* owner = nullptr;
    };

    class trace_snoop_request_t : public trace_source_t<void(unsigned long, unsigned int, bool, unsigned char,
                                                             unsigned char, unsigned char)> {
    public:
        void describeFields() override;
    };

    class trace_snoop_response_t
        : public trace_source_t<void(unsigned long, unsigned int, bool, unsigned char, unsigned char,
                                     unsigned char, bool, bool, bool, bool, bool,
                                     loom::size_and_pointer<kMaxSnoopDataBytes>)> {
    public:
        void describeFields() override;
    };

    // `instanceName` is "parent path:own name"; `context` may be null.
    QFXBusLogger(const std::string& instanceName, loom::SimulationEngine* context,
                 const loom::Params& params);
    ~QFXBusLogger() override;

    Tx_Result handleRead(uint64_t address, RequestRecord* request,
                         RemapContextTransactionGenerator* context) override;
    Tx_Result handleWrite(uint64_t address, RequestRecord* request,
                          RemapContextTransactionGenerator* context) override;

    // The owner's behaviours on the child's control port.
    unsigned int remap(RemapRequest& request);
    void handleSnoopRequest(ACE::SnoopRequest* request, bool debug);

    bool isIntercepting() const { return intercepting; }
    // The trace registry of the logger's debug interface.
    loom::ComponentTrace& traceRegistry() const;
    BusMapperCore& child() const { return *mapper; }

    Bus master_port{false};
    Bus slave_port{false};
    QFXBusMapperControl mapper_control;

private:
    template <typename Start, typename Done>
    Tx_Result traceAccess(uint64_t address, RequestRecord& request, RemapContextTransactionGenerator& context,
                          Start& start, Done& done, bool isRead);
    // Re-reads the four access sources after one of them changed.
    void accessSourcesChanged();

    BusMapperCore* mapper = nullptr;
    bool intercepting = false;

public:
    trace_access_t write_access;
    trace_access_t read_access;
    trace_pre_access_t write_access_start;
    trace_pre_access_t read_access_start;
    trace_snoop_request_t snoop_request;
    trace_snoop_response_t snoop_response;

private:
    std::unique_ptr<glr::QEDITraceStub> debug_interface;
    bool trace_snoops = false;
    bool trace_debug = false;
};

}  // namespace qfx
