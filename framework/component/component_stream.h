// The message streams of hand-written components. Each flushed message goes
// through the component's "message" behaviour when that is bound, and is
// printed with the stream's severity prefix otherwise.
//
// Almost no component ever writes a message, so a component holds for each
// severity only a light handle that makes its stream on the first use.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "runtime/message_streambuf.h"

namespace loom {

class Component;

class ComponentStream : public glrostream {
public:
    static constexpr size_t kBufferSize = 256;

    ComponentStream(Component* component, int32_t severity);

    // The last message delivered.
    const std::string& text() const { return text_; }
    int32_t severity() const { return severity_; }

protected:
    // Null and empty messages are ignored.
    void consume(const char* text) override;

private:
    Component* component_;
    std::string text_;
    int32_t severity_;
};

// Writes to the stream of one severity as to an std::ostream: the stream
// operators, the manipulators, flush and the conversion to std::ostream&.
class ComponentStreamHandle {
public:
    ComponentStreamHandle(Component* component, int32_t severity)
        : component_(component), severity_(severity) {}
    ComponentStreamHandle(const ComponentStreamHandle&) = delete;
    ComponentStreamHandle& operator=(const ComponentStreamHandle&) = delete;

    // The stream, made on the first call.
    std::ostream& stream() const {
        if (!stream_) stream_ = std::make_unique<ComponentStream>(component_, severity_);
        return *stream_;
    }
    operator std::ostream&() const { return stream(); }

    template <class T>
    std::ostream& operator<<(const T& value) const {
        return stream() << value;
    }
    std::ostream& operator<<(std::ostream& (*manipulator)(std::ostream&)) const {
        return manipulator(stream());
    }
    std::ostream& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) const {
        return stream() << manipulator;
    }
    std::ostream& flush() const { return stream().flush(); }

private:
    Component* component_;
    int32_t severity_;
    mutable std::unique_ptr<ComponentStream> stream_;
};

}  // namespace loom
