// The bus mapper instances: N slave ports and N transaction adapters held by
// value, M master ports made on first use (BusMapperCore), and the nine
// factories. The nine instances are compiled once, in
// bus_mapper_instances.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "bus/interconnect/bus_mapper_core.h"
#include "debug/core/glr_component_factory.h"

namespace qfx {

template <uint32_t N, uint32_t M>
class QFXBusMapper : public BusMapperCore {
    static_assert(N > 0 && M > 0, "a mapper has at least one port on each side");

public:
    // `instanceName` is "parent path:own name"; `context` may be null.
    QFXBusMapper(const std::string& instanceName, loom::SimulationEngine* context,
                 const loom::Params& params);
    ~QFXBusMapper() override;

private:
    Bus slave_ports_[N];
    BusMapperSlaveAdapter slave_port_adapters_[N];
};

template <uint32_t N, uint32_t M>
QFXBusMapper<N, M>::QFXBusMapper(const std::string& instanceName, loom::SimulationEngine* context,
                                 const loom::Params& params)
    : BusMapperCore(instanceName, context, M) {
    construct(PortArrays{slave_ports_, slave_port_adapters_, N}, params);
}

template <uint32_t N, uint32_t M>
QFXBusMapper<N, M>::~QFXBusMapper() {
    destroyBeforePorts();
}

// Each factory makes one instance; it lists no entries and no parameters.
template <uint32_t N, uint32_t M>
class QFXBusMapperFactoryOf : public loom::GLRComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override;
};

class QFXBusMapperFactory : public QFXBusMapperFactoryOf<1, 64> {};
class QFXBusMapper128Factory : public QFXBusMapperFactoryOf<1, 128> {};
class QFXBusMapper256Factory : public QFXBusMapperFactoryOf<1, 256> {};
class QFXBusModifierFactory : public QFXBusMapperFactoryOf<1, 1> {};
class QFXBusModifierx2Factory : public QFXBusMapperFactoryOf<1, 2> {};
class QFXBusMapper3to5Factory : public QFXBusMapperFactoryOf<3, 5> {};
template <uint32_t N, uint32_t M>
class QFXBusCrossBarNCIFactory : public QFXBusMapperFactoryOf<N, M> {};

// Each returns a new factory holding one reference.
QFXBusMapperFactory* createQFXBusMapperFactory();
QFXBusMapper128Factory* createQFXBusMapper128Factory();
QFXBusMapper256Factory* createQFXBusMapper256Factory();
QFXBusModifierFactory* createQFXBusModifierFactory();
QFXBusModifierx2Factory* createQFXBusModifierx2Factory();
QFXBusMapper3to5Factory* createQFXBusMapper3to5Factory();
QFXBusCrossBarNCIFactory<256, 257>* createQFXBusCrossBarNCI257Factory();
QFXBusCrossBarNCIFactory<256, 383>* createQFXBusCrossBarNCI383Factory();
QFXBusCrossBarNCIFactory<256, 509>* createQFXBusCrossBarNCI509Factory();

// The nine (N, M) pairs, compiled in bus_mapper_instances.cpp.
#define ZRK_BUS_MAPPER_INSTANCES(X) \
    X(1, 64)                        \
    X(1, 128)                       \
    X(1, 256)                       \
    X(1, 1)                         \
    X(1, 2)                         \
    X(3, 5)                         \
    X(256, 257)                     \
    X(256, 383)                     \
    X(256, 509)

#define ZRK_EXTERN_BUS_MAPPER(n, m)           \
    extern template class QFXBusMapper<n, m>; \
    extern template class QFXBusMapperFactoryOf<n, m>;
ZRK_BUS_MAPPER_INSTANCES(ZRK_EXTERN_BUS_MAPPER)
#undef ZRK_EXTERN_BUS_MAPPER

}  // namespace qfx
