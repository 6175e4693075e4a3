// The DMA controller's 47 trace sources. Each controller owns one set: the
// sources start without name, description or fields and take them on when
// registerSources declares them into the controller's trace registry.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "dma/controller/uvo_dmac_enums.h"
#include "framework/trace/trace_source.h"

namespace loom {
class ComponentTrace;
}

namespace ns_uvo_dmac {

// The published texts of one field: name, description and the (value, name)
// pairs of an enumeration (none for other kinds).
struct TraceEnumName {
    std::int32_t value;
    const char* name;
};
struct TraceFieldText {
    const char* name;
    const char* description;
    const TraceEnumName* enumNames = nullptr;
    std::size_t enumCount = 0;
};
// The published texts of one source; its fields in signature order.
struct TraceSourceText {
    const char* name;
    const char* description;
    const TraceFieldText* fields;
    std::size_t fieldCount;
};

template <typename Signature>
class UvoDmacTraceSource;

// A typed source that declares itself from its texts.
template <typename... Params>
class UvoDmacTraceSource<void(Params...)> : public trace_source_t<void(Params...)> {
public:
    static constexpr std::size_t kFieldCount = sizeof...(Params);

protected:
    // Name and description where still empty, then every field in order.
    void declareFrom(const TraceSourceText& text) {
        this->describeSource(text.name, text.description);
        declareFields(text.fields, std::index_sequence_for<Params...>{});
    }

private:
    template <std::size_t... I>
    void declareFields([[maybe_unused]] const TraceFieldText* fields, std::index_sequence<I...>) {
        (this->template describeField<I>(fields[I].name, describe(fields[I])), ...);
    }
    static TraceFieldDescription describe(const TraceFieldText& field) {
        TraceFieldDescription description(field.description);
        for (std::size_t k = 0; k < field.enumCount; ++k)
            description.addEnumValue(field.enumNames[k].value, field.enumNames[k].name);
        return description;
    }
};

}  // namespace ns_uvo_dmac

class uvo_dmacTraceSources {
public:
    static constexpr std::size_t kSourceCount = 47;

#define DMA_TRACE_SOURCE(member, number, signature)                        \
    class member##_t : public ns_uvo_dmac::UvoDmacTraceSource<signature> { \
    public:                                                                \
        void describeFields() override;                                    \
    };
#include "dma/controller/uvo_dmac_trace_sources.def"
#undef DMA_TRACE_SOURCE

    // Declares every source and adds it to `registry`, in registration order.
    void registerSources(loom::ComponentTrace& registry);
    // One source seen as its declaration and as its event source.
    struct Entry {
        trace_source_details::base* declaration;
        loom::EventSourceBase* source;
    };
    // The sources in registration order ("SW_TRIG_IN_REQ" before "TRIG_IN_ACK").
    std::array<Entry, kSourceCount> inRegistrationOrder();

#define DMA_TRACE_SOURCE(member, number, signature) member##_t member;
#include "dma/controller/uvo_dmac_trace_sources.def"
#undef DMA_TRACE_SOURCE
};
