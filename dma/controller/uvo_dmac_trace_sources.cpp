/*
 * Expands the .def list twice, once to define each source's describeFields from its text constant
 * and once to build the ordered table that registerSources walks, and creates and deletes the set
 * for its controller.
 */
#include "dma/controller/uvo_dmac_trace_sources.h"

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_trace_texts.h"
#include "framework/trace/component_trace.h"

#define DMA_TRACE_SOURCE(member, number, signature)                      \
    static_assert(ns_uvo_dmac::trace_texts::kText_##member.fieldCount == \
                      uvo_dmacTraceSources::member##_t::kFieldCount,     \
                  "one text per field");                                 \
    void uvo_dmacTraceSources::member##_t::describeFields() {            \
        declareFrom(ns_uvo_dmac::trace_texts::kText_##member);           \
    }
#include "dma/controller/uvo_dmac_trace_sources.def"
#undef DMA_TRACE_SOURCE

std::array<uvo_dmacTraceSources::Entry, uvo_dmacTraceSources::kSourceCount>
uvo_dmacTraceSources::inRegistrationOrder() {
    std::array<Entry, kSourceCount> entries{};
// Numbers in the list start at 1 and must cover 1 to 47 once each; a gap would leave null
// pointers, which registerSources dereferences.
#define DMA_TRACE_SOURCE(member, number, signature) entries[(number)-1] = {&member, &member};
#include "dma/controller/uvo_dmac_trace_sources.def"
#undef DMA_TRACE_SOURCE
    return entries;
}

void uvo_dmacTraceSources::registerSources(loom::ComponentTrace& registry) {
    for (const Entry& entry : inRegistrationOrder()) {
        // Fields are described first, so the registry is handed a source that already has its name
        // and texts.
        entry.declaration->describeFields();
        registry.addEventSource(entry.source);
    }
}

uvo_dmac::TraceSourcesPointer uvo_dmac::makeTraceSources() {
    return TraceSourcesPointer(new uvo_dmacTraceSources);
}

void uvo_dmac::TraceSourcesDeleter::operator()(uvo_dmacTraceSources* sources) const {
    delete sources;
}
