/*
 * Sends each non-empty flushed message to the component's bound message behaviour or, when none is
 * bound, to the severity printer; the binding is checked anew for every message.
 */
#include "framework/component/component_stream.h"

#include "framework/component/component.h"
#include "framework/component/message_severity.h"

namespace loom {

ComponentStream::ComponentStream(Component* component, int32_t severity)
    : glrostream(kBufferSize), component_(component), severity_(severity) {}

void ComponentStream::consume(const char* text) {
    if (!text || !*text) return;
    text_ = text;
    auto& message = component_->controlPort().connector.message;
    if (message.isUnbound())
        printWithSeverity(text_, severity_);
    else
        message(text_, severity_);
}

}  // namespace loom
