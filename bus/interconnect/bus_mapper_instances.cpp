// The nine bus mapper instances and their factories, compiled here once.
#include "bus/interconnect/bus_mapper.h"

namespace qfx {

// This body is visible only in this source file, so other files rely on the explicit
// instantiations below. A pair of N and M that is absent from ZRK_BUS_MAPPER_INSTANCES compiles
// elsewhere but fails to link.
template <uint32_t N, uint32_t M>
loom::ComponentBase* QFXBusMapperFactoryOf<N, M>::instantiate(const std::string& name,
                                                              loom::SimulationEngine* context,
                                                              const loom::Params& params) {
    return new QFXBusMapper<N, M>(name, context, params);
}

// Supplies its own semicolons, which is why the list below is used without one. A pair (1, 2)
// yields QFXBusMapper<1, 2> and QFXBusMapperFactoryOf<1, 2>.
#define ZRK_INSTANTIATE_BUS_MAPPER(n, m) \
    template class QFXBusMapper<n, m>;   \
    template class QFXBusMapperFactoryOf<n, m>;
ZRK_BUS_MAPPER_INSTANCES(ZRK_INSTANTIATE_BUS_MAPPER)
#undef ZRK_INSTANTIATE_BUS_MAPPER

QFXBusMapperFactory* createQFXBusMapperFactory() {
    // Each call makes a new factory and nothing here keeps the pointer, so its lifetime is up to
    // the receiver. The same holds for the functions below.
    return new QFXBusMapperFactory();
}

QFXBusMapper128Factory* createQFXBusMapper128Factory() {
    return new QFXBusMapper128Factory();
}

QFXBusMapper256Factory* createQFXBusMapper256Factory() {
    return new QFXBusMapper256Factory();
}

QFXBusModifierFactory* createQFXBusModifierFactory() {
    return new QFXBusModifierFactory();
}

QFXBusModifierx2Factory* createQFXBusModifierx2Factory() {
    return new QFXBusModifierx2Factory();
}

QFXBusMapper3to5Factory* createQFXBusMapper3to5Factory() {
    return new QFXBusMapper3to5Factory();
}

QFXBusCrossBarNCIFactory<256, 257>* createQFXBusCrossBarNCI257Factory() {
    return new QFXBusCrossBarNCIFactory<256, 257>();
}

QFXBusCrossBarNCIFactory<256, 383>* createQFXBusCrossBarNCI383Factory() {
    return new QFXBusCrossBarNCIFactory<256, 383>();
}

QFXBusCrossBarNCIFactory<256, 509>* createQFXBusCrossBarNCI509Factory() {
    return new QFXBusCrossBarNCIFactory<256, 509>();
}

}  // namespace qfx
