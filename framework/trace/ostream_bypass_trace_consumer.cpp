/*
 * Turns the events of trace sources into text lines on an output stream. Attaching a source builds
 * a record of ready-made field prefixes, which the source keeps as its handle and passes back with
 * every print call. A print call looks up the prefix by field index and appends prefix and value
 * to the current line, and `endRecord` finishes the line. The integer calls switch the shared
 * stream to hexadecimal and leave it so until `endRecord` restores the saved formatting, so a line
 * must be ended before the stream is used for anything else. The list of sources follows attaching
 * and detaching, and the destructor uses it to let go of them.
 */
#include "framework/trace/ostream_bypass_trace_consumer.h"

#include <algorithm>
#include <iomanip>
#include <string>
#include <vector>

#include "framework/trace/environment_number.h"
#include "framework/trace/event_source_base.h"

namespace glr {

namespace {

// What the printer keeps for one attached source.
struct BypassSourceRecord {
    loom::EventSourceBase* source = nullptr;
    // Stays true until `attachSource` has counted the fields, and for good without a stream;
    // `prefixFor` finds nothing meanwhile.
    bool noFields = true;
    std::string displayName;
    // One entry per field, by index, or a single entry for a source without fields.
    std::vector<std::string> prefixes;
    // Bit `i % 64` is set when field `i` has named values; filled in format 1 alone.
    uint64_t enumMask = 0;
};

const char kUnknownComponentPrefix[] = "<UNKNOWN COMPONENT>.";

// `part` must not be empty, or the loop would find it at the same place for ever. The search
// resumes where the erasure happened, so text joined across the gap is not matched again: erasing
// "ab" from "aabb" leaves "ab".
void eraseAll(std::string& text, const std::string& part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

class StreamPrinter final : public OstreamBypassTraceConsumer {
public:
    StreamPrinter(std::ostream* stream, const Options& options)
        : stream_(stream), detachOnDestroy_(options.detachOnDestroy), format_(options.format) {
        long long value = 0;
        showHidden_ = loom::readEnvironmentNumber("GLINTRUN_SHOW_HIDDEN_TRACE_SOURCES", value) && value != 0;
    }

    ~StreamPrinter() override {
        // Without this option the sources keep their pointer to the printer, which must then
        // outlive them.
        if (!detachOnDestroy_) return;
        // The list is read afresh on each turn, because `setBypassConsumer` calls back into
        // `detachSource`, which removes the source and frees its record. `addOnce` keeps the list
        // free of duplicates, so finding the same source still at the back means that no callback
        // came.
        while (!sources_.empty()) {
            loom::EventSourceBase* last = sources_.back();
            last->setBypassConsumer(nullptr, nullptr, 0);
            // A source that was not registered with this printer is dropped here.
            if (!sources_.empty() && sources_.back() == last) sources_.pop_back();
        }
    }

    void printBool(loom::BypassHandle record, uint32_t index, bool value) override {
        if (const std::string* prefix = prefixFor(record, index)) *stream_ << *prefix << (value ? "Y" : "N");
    }
    void printChar(loom::BypassHandle record, uint32_t index, uint8_t value) override {
        printInteger(record, index, value);
    }
    void printSignedChar(loom::BypassHandle record, uint32_t index, int8_t value) override {
        // Widened with its sign, so -1 prints as 0xffffffffffffffff, whereas the unsigned byte 255
        // prints as 0xff.
        printInteger(record, index, static_cast<uint64_t>(static_cast<int64_t>(value)));
    }
    void printUnsignedChar(loom::BypassHandle record, uint32_t index, uint8_t value) override {
        printInteger(record, index, value);
    }
    void printShort(loom::BypassHandle record, uint32_t index, int16_t value) override {
        printInteger(record, index, static_cast<uint64_t>(static_cast<int64_t>(value)));
    }
    void printUnsignedShort(loom::BypassHandle record, uint32_t index, uint16_t value) override {
        printInteger(record, index, value);
    }
    void printInt(loom::BypassHandle record, uint32_t index, int32_t value) override {
        printInteger(record, index, static_cast<uint64_t>(static_cast<int64_t>(value)));
    }
    void printUnsignedInt(loom::BypassHandle record, uint32_t index, uint32_t value) override {
        printInteger(record, index, value);
    }
    void printLong(loom::BypassHandle record, uint32_t index, int64_t value) override {
        printInteger(record, index, static_cast<uint64_t>(value));
    }
    void printUnsignedLong(loom::BypassHandle record, uint32_t index, uint64_t value) override {
        printInteger(record, index, value);
    }
    void printLongLong(loom::BypassHandle record, uint32_t index, int64_t value) override {
        printInteger(record, index, static_cast<uint64_t>(value));
    }
    void printUnsignedLongLong(loom::BypassHandle record, uint32_t index, uint64_t value) override {
        printInteger(record, index, value);
    }
    void printEnum(loom::BypassHandle record, uint32_t index, uint64_t value, uint32_t) override {
        printInteger(record, index, value);
    }

    void printBytes(loom::BypassHandle handle, uint32_t index, const void* data, uint64_t length) override {
        // The prefix serves here just to tell whether the field can be printed. Its text ends in
        // "name: ", while a block puts its length between the name and the colon, so the start of
        // the line is built by hand below.
        if (prefixFor(handle, index) == nullptr) return;
        const auto* record = static_cast<const BypassSourceRecord*>(handle);
        std::ostream& out = *stream_;
        const std::ios_base::fmtflags flags = out.flags();
        const std::streamsize width = out.width();
        const char fill = out.fill();
        if (index == 0) out << record->displayName << ":";
        const QTX::v1::EventFieldType* field = record->source->getField(static_cast<int32_t>(index));
        // An integer earlier in the line may have left the stream in hexadecimal, so the length
        // asks for decimal explicitly. Two bytes 0a ff in a later field `data` print as " data[2]:
        // 0a:ff".
        out << " " << (field != nullptr ? field->getName() : "") << "[" << std::dec
            << static_cast<uint32_t>(length) << "]: ";
        const auto* bytes = static_cast<const uint8_t*>(data);
        out << std::hex << std::setfill('0');
        // A null block prints its name and length with no bytes after them.
        for (uint64_t i = 0; bytes != nullptr && i < length; ++i) {
            if (i != 0) out << ":";
            // The width applies to one output and has to be set again for every byte; with the
            // zero fill, 10 prints as "0a".
            out << std::setw(2) << static_cast<unsigned>(bytes[i]);
        }
        // Goes back to the state found on entry, which can still be the hexadecimal of an earlier
        // integer; `endRecord` undoes that one.
        out.fill(fill);
        out.width(width);
        out.flags(flags);
    }

    // A null text prints the prefix alone: handing null to the stream would
    // put it in its failed state and lose every later line.
    void printText(loom::BypassHandle record, uint32_t index, const char* text) override {
        if (const std::string* prefix = prefixFor(record, index)) {
            *stream_ << *prefix;
            if (text != nullptr) *stream_ << text;
        }
    }

    void printPointer(loom::BypassHandle record, uint32_t index, const void* pointer) override {
        if (const std::string* prefix = prefixFor(record, index)) *stream_ << *prefix << pointer;
    }

    void endRecord(loom::BypassHandle handle) override {
        auto* record = static_cast<BypassSourceRecord*>(handle);
        if (record == nullptr || stream_ == nullptr) return;
        std::ostream& out = *stream_;
        // No print call writes anything for a source without fields, so its name goes out here and
        // the event still gets a line.
        if (record->noFields) out << record->prefixes.front();
        // Set when the line held an integer; other lines have nothing to undo.
        if (stateSaved_) {
            out.fill(savedFill_);
            out.width(savedWidth_);
            out.flags(savedFlags_);
            stateSaved_ = false;
        }
        out << '\n';
        out.flush();
    }

    void attachSource(loom::EventSourceBase* source) override {
        auto record = std::make_unique<BypassSourceRecord>();
        record->source = source;
        if (stream_ == nullptr) {
            // The record passes to the source even with no stream to print on, so detaching frees
            // it in the same way. The source is switched off but still listed, for the destructor.
            source->setBypassConsumer(this, record.release(), loom::kBypassOff);
            addOnce(source);
            return;
        }
        // The reference stays valid after `release`: the source holds the record as its handle
        // until `detachSource` deletes it.
        BypassSourceRecord& r = *record;
        source->setBypassConsumer(this, record.release(), loom::kBypassPrinting);
        addOnce(source);
        const uint32_t fields = source->getNumberOfFields();
        r.noFields = fields == 0;
        r.displayName = source->getTraceFullName();
        if (format_ == 1) eraseAll(r.displayName, kUnknownComponentPrefix);
        if (r.noFields) {
            r.prefixes.push_back(r.displayName + ": ");
            return;
        }
        for (uint32_t i = 0; i < fields; ++i) {
            const QTX::v1::EventFieldType* field = source->getField(static_cast<int32_t>(i));
            const std::string name = field->getName();
            // The first prefix carries the source name and the others begin with the separating
            // space. A source "top.cpu" with fields `pc` and `op` gives "top.cpu: pc: " and " op:
            // ", and so the line "top.cpu: pc: 0x10 op: 0x2".
            r.prefixes.push_back(i == 0 ? r.displayName + ": " + name + ": " : " " + name + ": ");
            // The modulo keeps the shift below the 64 bits of the mask.
            if (format_ == 1 && field->getNumberOfEnumElements() != 0) r.enumMask |= uint64_t{1} << (i % 64);
        }
    }

    // Called by `setBypassConsumer` when the source moves to another consumer or to none. The last
    // entry fills the gap, so the list keeps no order. The record is freed even if the source was
    // not listed, and may be null after `addSource`.
    void detachSource(loom::EventSourceBase* source, loom::BypassHandle record) override {
        auto it = std::find(sources_.begin(), sources_.end(), source);
        if (it != sources_.end()) {
            *it = sources_.back();
            sources_.pop_back();
        }
        delete static_cast<BypassSourceRecord*>(record);
    }

    void addSource(loom::EventSourceBase* source) override {
        // With a null handle the source ignores the state passed here and records that its
        // consumer is known, which lets its next check call `attachSource`.
        source->setBypassConsumer(this, nullptr, loom::kBypassOff);
        addOnce(source);
    }

    void addHiddenSource(loom::EventSourceBase* source) override {
        if (showHidden_) addSource(source);
    }

private:
    // The prefix of field `index`, or null when the record has none for it
    // (no stream, no fields, or a field added after the source was attached).
    const std::string* prefixFor(loom::BypassHandle handle, uint32_t index) const {
        const auto* record = static_cast<const BypassSourceRecord*>(handle);
        if (record == nullptr || stream_ == nullptr || record->noFields || index >= record->prefixes.size())
            return nullptr;
        return &record->prefixes[index];
    }

    void printInteger(loom::BypassHandle handle, uint32_t index, uint64_t value) {
        // Any other format leaves out integers together with their prefixes, while truth values,
        // texts, pointers and byte blocks still print.
        if (format_ != 0 && format_ != 1) return;
        const std::string* prefix = prefixFor(handle, index);
        if (prefix == nullptr) return;
        const auto* record = static_cast<const BypassSourceRecord*>(handle);
        std::ostream& out = *stream_;
        // Saved at the first integer of the line only; a later one would save the hexadecimal set
        // by the first.
        if (!stateSaved_) {
            savedFlags_ = out.flags();
            savedWidth_ = out.width();
            savedFill_ = out.fill();
            stateSaved_ = true;
        }
        out << *prefix;
        if (format_ == 1 && ((record->enumMask >> (index % 64)) & 1) != 0) {
            const QTX::v1::EventFieldType* field = record->source->getField(static_cast<int32_t>(index));
            // The lookup uses the low 32 bits of the value. A value without a name, say 7, prints
            // as "?0x7".
            if (const char* name = field->getEnumName(static_cast<uint32_t>(value))) {
                out << name;
                return;
            }
            out << "?";
        }
        out << "0x" << std::hex << value;
    }

    void addOnce(loom::EventSourceBase* source) {
        // A source passes here twice in the usual course, from `addSource` and later from
        // `attachSource`.
        if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
    }

    std::vector<loom::EventSourceBase*> sources_;
    std::ostream* stream_;
    uint8_t detachOnDestroy_;
    bool stateSaved_ = false;
    // The three saved values mean something only while `stateSaved_` is true.
    std::ios_base::fmtflags savedFlags_{};
    std::streamsize savedWidth_ = 0;
    char savedFill_ = ' ';
    int32_t format_;
    bool showHidden_ = false;
};

}  // namespace

std::unique_ptr<OstreamBypassTraceConsumer> OstreamBypassTraceConsumer::create(std::ostream* stream,
                                                                               const Options& options) {
    return std::make_unique<StreamPrinter>(stream, options);
}

}  // namespace glr
