// A trace event source whose events carry arguments of the types T...
// Firing a source that nobody listens to, with the bypass off, costs one
// byte test and one state test. With listeners, each event class's record is
// written by its plan: one store per selected field.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "framework/trace/event_source_base.h"

namespace loom {

// A block of at most N bytes passed with its length.
template <uint32_t N>
struct size_and_pointer {
    // Travels ahead of the pointer when a record is written field by field; the bypass prints at
    // most N of these bytes.
    uint32_t size;
    const void* pointer;
};

namespace event_source_detail {

// Tells byte blocks from other argument types at compile time; EventSource uses it to rule out
// plans, the argument functions to reject unsupported types.
template <typename T>
struct IsSizeAndPointer : std::false_type {};
template <uint32_t N>
struct IsSizeAndPointer<size_and_pointer<N>> : std::true_type {
    static constexpr uint32_t kMax = N;
};

// An integer argument extended to 64 bits: enumerations zero-extend from 32
// bits, other types extend by their own signedness.
template <typename T>
uint64_t widenArgument(const T& value) {
    // An int of -1 widens to 0xFFFFFFFFFFFFFFFF, but an enumerator of value -1 only to
    // 0x00000000FFFFFFFF, because it passes through uint32_t first.
    if constexpr (std::is_enum_v<T>) {
        return static_cast<uint32_t>(static_cast<std::underlying_type_t<T>>(value));
    } else {
        using Wide = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
        return static_cast<uint64_t>(static_cast<Wide>(value));
    }
}

// Byte blocks come out as integers here too, which has no effect: a source with such an argument
// does not ask for a plan.
template <typename T>
constexpr ArgumentKind kArgumentKind = std::is_pointer_v<T> ? ArgumentKind::kPointer : ArgumentKind::kInteger;

// The field-by-field way of storing one argument. The C++ type picks the record call, and the
// current field's size and type then decide how many bytes are written, so arguments and fields
// must agree in order.
template <typename T>
void recordArgument(EventSourceBase& source, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        source.recordBoolField(&value);
    } else if constexpr (std::is_enum_v<T>) {
        const auto raw = static_cast<uint32_t>(widenArgument(value));
        source.recordU32Field(&raw);
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        source.recordU32Field(&value);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        source.recordU64Field(&value);
    } else if constexpr (std::is_integral_v<T>) {
        source.recordIntegerField(widenArgument(value));
    } else if constexpr (std::is_pointer_v<T>) {
        const void* pointer = value;
        // The callee reads the pointer through its address and passes it to recordPointerField,
        // where the field decides between storing a text and storing the address itself.
        source.recordStringField(&pointer);
    } else {
        static_assert(IsSizeAndPointer<T>::value, "unsupported trace argument type");
        // A block needs two calls on the same field. The length must come first: it is held back
        // without moving the field index, and the pointer call uses it, stores both and moves on.
        source.recordIntegerField(
            static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value.size))));
        const void* pointer = value.pointer;
        source.recordStringField(&pointer);
    }
}

// The planned way of storing one argument. The step carries its own offset, so no cursor is kept
// and a step does not depend on the ones before it; with an operation other than those tested, the
// argument writes nothing.
template <typename T>
void writeStep(uint8_t* record, const RecordStep& step, const T& value) {
    if constexpr (std::is_pointer_v<T>) {
        // A null text is handed on as an empty one, as recordPointerField does in the
        // field-by-field path.
        if (step.op == RecordStep::kText)
            storePlannedText(record + step.offset, value != nullptr ? static_cast<const char*>(value) : "",
                             step.maxSize);
        else if (step.op == RecordStep::kStore)
            storeLowBytes(record + step.offset, reinterpret_cast<uintptr_t>(value), 8);
    } else {
        if (step.op == RecordStep::kStore)
            storeLowBytes(record + step.offset, widenArgument(value), step.width);
    }
}

// Picks the consumer's print call by the exact argument type, so that long and long long stay
// apart even where they have the same width. The selection is made at compile time, and an
// unsupported type stops the build at the last branch.
template <typename T>
void sendArgument(BypassTraceConsumer& consumer, BypassHandle handle, uint32_t index, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        consumer.printBool(handle, index, value);
    } else if constexpr (std::is_enum_v<T>) {
        // The value is widened to 64 bits, so the width of the enumeration goes along: an
        // int-based -1 arrives as 64 one bits with size 4.
        consumer.printEnum(handle, index,
                           static_cast<uint64_t>(static_cast<std::underlying_type_t<T>>(value)), sizeof(T));
    } else if constexpr (std::is_same_v<T, char>) {
        consumer.printChar(handle, index, static_cast<uint8_t>(value));
    } else if constexpr (std::is_same_v<T, signed char>) {
        consumer.printSignedChar(handle, index, value);
    } else if constexpr (std::is_same_v<T, unsigned char>) {
        consumer.printUnsignedChar(handle, index, value);
    } else if constexpr (std::is_same_v<T, short>) {
        consumer.printShort(handle, index, value);
    } else if constexpr (std::is_same_v<T, unsigned short>) {
        consumer.printUnsignedShort(handle, index, value);
    } else if constexpr (std::is_same_v<T, int>) {
        consumer.printInt(handle, index, value);
    } else if constexpr (std::is_same_v<T, unsigned int>) {
        consumer.printUnsignedInt(handle, index, value);
    } else if constexpr (std::is_same_v<T, long>) {
        consumer.printLong(handle, index, value);
    } else if constexpr (std::is_same_v<T, unsigned long>) {
        consumer.printUnsignedLong(handle, index, value);
    } else if constexpr (std::is_same_v<T, long long>) {
        consumer.printLongLong(handle, index, value);
    } else if constexpr (std::is_same_v<T, unsigned long long>) {
        consumer.printUnsignedLongLong(handle, index, value);
    } else if constexpr (std::is_convertible_v<T, const char*>) {
        // Must be tested before the general pointer case, which would otherwise take texts too and
        // print their address.
        consumer.printText(handle, index, value);
    } else if constexpr (std::is_pointer_v<T>) {
        consumer.printPointer(handle, index, value);
    } else {
        static_assert(IsSizeAndPointer<T>::value, "unsupported trace argument type");
        // With N = 64, a block of size 100 is printed with its first 64 bytes.
        consumer.printBytes(handle, index, value.pointer,
                            std::min<uint64_t>(value.size, IsSizeAndPointer<T>::kMax));
    }
}

}  // namespace event_source_detail

// One event goes from the inline test in fire to emit, which writes and delivers a record for one
// event class after the other and then serves the bypass. Argument i belongs to field i, so fields
// have to be added in the order of Ts.
template <typename... Ts>
class EventSource : public EventSourceBase {
    // Byte blocks carry their length from one argument to the next: such
    // sources always write field by field.
    static constexpr bool kPlannable = !(event_source_detail::IsSizeAndPointer<Ts>::value || ...);
    static constexpr std::array<ArgumentKind, sizeof...(Ts)> kArgumentKinds{
        event_source_detail::kArgumentKind<Ts>...};

public:
    EventSource(const char* name, const char* description) : EventSourceBase(name, description) {}

    // Emits one event: counts it, hands one record per event class to its
    // callbacks, fires attached counters and prints it when the bypass is on.
    void fire(Ts... args) {
        // The hint marks listeners as the rare case, and emit is kept out of line, so a call site
        // holds little more than the test.
        if (__builtin_expect(mayEmit(), 0)) emit(args...);
    }

    // fire of the three instances that the DMA controller's sources use,
    // under their own names; each exists for its instance only.
    void fireOneField(Ts... args) {
        // Members of a class template are instantiated only when used, so this check leaves other
        // instances alone until somebody calls the method on them.
        static_assert(std::is_same_v<EventSource, EventSource<bool>>, "fireOneField fires EventSource<bool>");
        fire(args...);
    }
    void fireTwoFields(Ts... args) {
        static_assert(std::is_same_v<EventSource, EventSource<unsigned int, bool>>,
                      "fireTwoFields fires EventSource<unsigned int, bool>");
        fire(args...);
    }
    void fireFourFields(Ts... args) {
        static_assert(std::is_same_v<EventSource, EventSource<bool, bool, unsigned long, unsigned int>>,
                      "fireFourFields fires EventSource<bool, bool, unsigned long, unsigned int>");
        fire(args...);
    }

private:
    __attribute__((noinline)) void emit(Ts... args) {
        if (isActive()) {
            countEmission();
            // Read once before the loop: a class that a callback creates meanwhile gets its first
            // record with a later event. Access by index stays valid when the list of classes
            // grows.
            const std::size_t classes = numberOfEventClasses();
            for (std::size_t i = 0; i < classes; ++i) {
                LOOMEventClass* eventClass = eventClassAt(i);
                writeRecord(eventClass, args...);
                // Each record is delivered before the next class is written, since the classes
                // share the source's one record buffer.
                deliverRecord(eventClass);
            }
            endEmission();
        }
        // Outside the listener test, so an event can be printed although no callback or counter is
        // attached. The pending check comes before the printing test, so its outcome can already
        // apply to this event.
        if (bypassPending()) checkTraceBypass();
        if (bypassPrinting()) {
            // The fold over the comma operator runs from left to right, so the fields are sent in
            // argument order between the begin and end calls.
            beginBypassRecord();
            (sendBypassField([&](BypassTraceConsumer& consumer, BypassHandle handle, uint32_t index) {
                 event_source_detail::sendArgument<Ts>(consumer, handle, index, args);
             }),
             ...);
            endBypassRecord();
        }
    }

    void writeRecord(LOOMEventClass* eventClass, const Ts&... args) {
        if constexpr (kPlannable) {
            // The plan is kept per event class and asked for with the argument kinds, as these
            // decide how each argument can be stored. Any state but kPlanned falls through to the
            // field-by-field path below.
            const RecordPlan& plan = recordPlanFor(eventClass, kArgumentKinds.data(), kArgumentKinds.size());
            if (plan.state() == RecordPlan::State::kPlanned) {
                writePlanned(beginPlannedRecord(eventClass), plan.steps(), std::index_sequence_for<Ts...>{},
                             args...);
                return;
            }
        }
        // Reached by sources with byte blocks and by classes without a usable plan. beginRecord
        // resets the field position, which the recordArgument calls then advance one after the
        // other.
        beginRecord(eventClass);
        (event_source_detail::recordArgument<Ts>(*this, args), ...);
    }

    template <std::size_t... I>
    static void writePlanned([[maybe_unused]] uint8_t* record, const RecordStep* steps,
                             std::index_sequence<I...>, const Ts&... args) {
        (event_source_detail::writeStep<Ts>(record, steps[I], args), ...);
    }
};

}  // namespace loom
