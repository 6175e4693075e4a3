// The message streams of hand-written components: each flushed message goes
// through the component's "message" behaviour when that is bound, and is
// printed with the stream's severity prefix otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "framework/component/component.h"
#include "runtime/message_streambuf.h"

namespace loom {

class Component::stream_t : public glrostream {
public:
    static constexpr size_t kBufferSize = 256;

    stream_t(Component* component, int32_t severity);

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

}  // namespace loom
