// A debugger's stream on a trace source: its field selection, its options,
// and its enabled state, which the source's link turns into the consumer.
#include "framework/trace/opal_trace_stream.h"

#include <utility>

#include "framework/trace/event_source_base.h"

namespace loom {

using opal::r0main::E_error_enabling_event_stream;
using opal::r0main::E_ok;
using opal::r0main::E_syncEc_mode_not_supported;
using opal::r0main::E_unknown_event_field;
using opal::r0main::E_unsupported_option_name;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalEventStream;
using opal::r0main::OpalValue;

OpalErrorCode createTraceSourceStream(void* object, opal::r0main::EventStream*& stream,
                                      const opal::r0main::EventSourceInfo&,
                                      const std::vector<std::string>& fields) {
    EventSourceBase& source = *static_cast<EventSourceBase*>(object);
    // One flag per field of the source, indexed as `wants` later asks for them. With four fields,
    // the names of fields 0 and 2 give {1,0,1,0}; a name requested twice sets the same flag again.
    std::vector<bool> wanted(source.getNumberOfFields());
    for (const std::string& name : fields) {
        const QTX::v1::EventFieldType* field = source.getFieldByName(name.c_str());
        // The refusal comes before anything is allocated, so `stream` keeps whatever the caller
        // had in it.
        if (field == nullptr) return E_unknown_event_field;
        wanted[field->getIndex()] = true;
    }
    stream = new TraceSourceStream(source.opalStreamLink(), std::move(wanted));
    return E_ok;
}

TraceSourceStream::TraceSourceStream(TraceStreamLink& link, std::vector<bool> wanted)
    : OpalEventStream(&link.streamSet()), link_(&link), wanted_(std::move(wanted)) {
    stopWithoutWaiting = true;
    link.adopt(*this);
}

TraceSourceStream::~TraceSourceStream() {
    if (link_ == nullptr) return;
    // Leaves the set while the link still lists this stream, so that the link can drop its
    // consumer before it forgets the stream.
    disable();
    link_->forget(*this);
}

OpalErrorCode TraceSourceStream::enable() {
    if (link_ == nullptr) return E_error_enabling_event_stream;
    if (syncEc) return E_syncEc_mode_not_supported;
    if (enabled) return E_ok;
    template_.forget();
    // The base class enters the set first, because the link expects the stream to be there when
    // `streamEntered` runs. If the source refuses, the base version of `disable` undoes the entry:
    // this class's own would call `streamLeft` itself, and the link would hear of one departure
    // twice.
    const OpalErrorCode code = OpalEventStream::enable();
    if (code != E_ok || link_->streamEntered()) return code;
    OpalEventStream::disable();
    link_->streamLeft();
    return E_error_enabling_event_stream;
}

OpalErrorCode TraceSourceStream::disable() {
    if (!enabled) return E_ok;
    const OpalErrorCode code = OpalEventStream::disable();
    if (code == E_ok && link_ != nullptr) link_->streamLeft();
    return code;
}

OpalErrorCode TraceSourceStream::setOptions(const std::map<std::string, OpalValue>& options, bool,
                                            std::string& message) {
    const bool declared = source != nullptr && source->options.count(kUseByteArrayOption) != 0;
    for (const auto& option : options) {
        // The whole map is checked before anything is applied, so a valid "useByteArray" next to
        // an unknown name changes nothing. An empty map is accepted.
        if (option.first != kUseByteArrayOption || !declared) {
            message = "Unknown option '" + option.first + "'";
            return E_unsupported_option_name;
        }
    }
    const auto byteArray = options.find(kUseByteArrayOption);
    if (byteArray != options.end()) useByteArray_ = byteArray->second.toBool();
    return E_ok;
}

// Bypasses this class's `disable`, so the link is not called back while it detaches its streams.
// The set is a member of the link, hence the cleared `activeSet`; the null `link_` then makes
// `enable` fail and the destructor return early.
void TraceSourceStream::detachFromSource() {
    if (enabled) OpalEventStream::disable();
    activeSet = nullptr;
    link_ = nullptr;
}

}  // namespace loom
