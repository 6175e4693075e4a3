// Typed trace sources: one class per traced event kind, whose fields follow
// the parameters of a call signature. A concrete source implements
// describeFields with describeSource and one describeField<I> per parameter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "framework/trace/event_source.h"
#include "framework/trace/trace_source_details.h"

// A text parameter recorded in at most N bytes (terminator included); it is
// passed to fire as its text.
template <uint16_t N>
struct trace_fixed_length_string {};

namespace trace_source_details {

// The argument type that fire takes for a signature parameter.
template <typename T>
struct argument {
    using type = T;
};
template <uint16_t N>
struct argument<trace_fixed_length_string<N>> {
    using type = const char*;
};

// Type code, size and maximum size of the field of a signature parameter.
struct field_kind {
    int32_t type;
    uint16_t size;
    uint16_t maxSize;
};

template <uint16_t N>
constexpr field_kind kindOfBlock(trace_fixed_length_string<N>*) {
    return {QTX::v1::kFieldString, 0, N};
}
template <uint32_t N>
constexpr field_kind kindOfBlock(loom::size_and_pointer<N>*) {
    return {QTX::v1::kFieldUnsigned, 0, static_cast<uint16_t>(N)};
}

template <typename T>
constexpr field_kind kindOf() {
    if constexpr (std::is_same_v<T, bool>) {
        return {QTX::v1::kFieldBool, 1, 0};
    } else if constexpr (std::is_enum_v<T>) {
        return {QTX::v1::kFieldUnsigned, 4, 0};
    } else if constexpr (std::is_integral_v<T>) {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "integer width");
        return {std::is_signed_v<T> ? QTX::v1::kFieldSigned : QTX::v1::kFieldUnsigned, sizeof(T), 0};
    } else {
        return kindOfBlock(static_cast<T*>(nullptr));
    }
}

}  // namespace trace_source_details

template <typename Signature, typename Allocator = trace_source_details::default_allocator>
class trace_source_t;

template <typename... Params, typename Allocator>
class trace_source_t<void(Params...), Allocator>
    : public trace_source_details::base,
      public loom::EventSource<typename trace_source_details::argument<Params>::type...> {
public:
    using loom::EventSourceBase::addField;
    using trace_source_details::base::addField;

    explicit trace_source_t(const char* name = "", const char* description = "")
        : loom::EventSource<typename trace_source_details::argument<Params>::type...>(name, description) {}

protected:
    // Gives the source its default name and description where they are empty.
    void describeSource(const char* defaultName, const char* defaultDescription) {
        if (*this->getName() == 0) this->setName(defaultName);
        if (*this->getDescription() == 0) this->setDescription(defaultDescription);
    }

    // Adds the field of parameter I with the kind its type gives; the first
    // makes room for all of them.
    template <std::size_t I>
    void describeField(const char* name, const TraceFieldDescription& description) {
        if constexpr (I == 0) this->reserveFields(sizeof...(Params));
        using Param = std::tuple_element_t<I, std::tuple<Params...>>;
        constexpr trace_source_details::field_kind kind = trace_source_details::kindOf<Param>();
        trace_source_details::base::addField(*this, name, description, kind.type, kind.size, kind.maxSize);
    }
};
