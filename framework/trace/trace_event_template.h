// The callback of a trace-source stream written from words prepared once per
// stream: the message's head up to the "time" key (placeholder header,
// target, method name, the params object with "instId") and the encoded name
// of every field the stream sends are copied; the time, the field values,
// "esId" and "sInstId" are written in place after them. The words are those
// an event stream's field-by-field writers give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {
class OpalOutgoingRequest;
}  // namespace r0main
}  // namespace opal

namespace loom {

class TraceEventTemplate {
public:
    // Whether the words were prepared for this layout of fields (a number
    // that changes whenever the sent fields may). A stream's callback and
    // receiver are set before it is enabled; enabling forgets the words.
    bool isFor(uint64_t layout) const { return prepared_ && layout_ == layout; }
    void forget() { prepared_ = false; }
    // A field the stream sends: its position among the delivered fields,
    // and where its encoded name lies in the template's words.
    struct SentField {
        std::size_t position;
        uint32_t nameStart;
        uint32_t nameWords;
    };
    // `names`: the position and name of every field the stream sends, in
    // the order they are written.
    void prepare(const std::string& method, uint64_t receiver, uint64_t layout,
                 const std::vector<std::pair<std::size_t, std::string_view>>& names);
    const std::vector<SentField>& sentFields() const { return sent_; }

    // Starts the event's message in the request: the head, the time and the
    // open "fields" object, whose members the caller appends with writeName
    // and a value for every sent field, in order.
    opal::r0main::OpalWordJsonObjectWriter begin(opal::r0main::OpalOutgoingRequest& request,
                                                 uint64_t time) const;
    void writeName(opal::r0main::OpalWordJsonWriter& writer, const SentField& field) const {
        if (field.nameWords == 1) {
            writer.append(names_[field.nameStart]);
        } else {
            writer.append(names_.data() + field.nameStart, field.nameWords);
        }
    }
    // Closes "fields" with its member count, appends "esId" and "sInstId"
    // and makes the request a notification of these words, which sending
    // closes.
    void end(opal::r0main::OpalOutgoingRequest& request, opal::r0main::OpalWordJsonObjectWriter fields,
             uint64_t esId, uint64_t sourceInstId) const;

private:
    bool prepared_ = false;
    uint64_t layout_ = 0;
    std::vector<uint64_t> head_;
    std::size_t paramsIndex_ = 0;
    // The sent fields' names, encoded one after the other.
    std::vector<uint64_t> names_;
    std::vector<SentField> sent_;
};

}  // namespace loom
