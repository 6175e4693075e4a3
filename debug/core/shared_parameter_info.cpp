#include "debug/core/shared_parameter_info.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace loom {

namespace {

using Record = quorix::QEDIParameterInfo_t;

std::string_view bytesOf(const Record& record) {
    return {reinterpret_cast<const char*>(&record), sizeof(Record)};
}

std::string_view textOf(const char (&field)[quorix::kTextFieldSize]) {
    return {field, strnlen(field, sizeof field)};
}

// Hashes a record's texts up to their ends and its values, not the 3 KiB of
// its bytes: records that are equal byte for byte hash alike, and the pool
// still compares them whole.
struct RecordHash {
    size_t operator()(std::string_view bytes) const {
        const Record& record = *reinterpret_cast<const Record*>(bytes.data());
        const std::hash<std::string_view> text;
        size_t hash = text(textOf(record.name));
        for (const size_t part : {text(textOf(record.description)), text(textOf(record.defaultString)),
                                  static_cast<size_t>(record.id), static_cast<size_t>(record.dataType),
                                  static_cast<size_t>(record.defaultValue)})
            hash = hash * 31 + part;
        return hash;
    }
};

// The shared records by their bytes (the key views the record it names).
struct Pool {
    std::mutex lock;
    std::unordered_map<std::string_view, std::weak_ptr<const Record>, RecordHash> records;
};

Pool& pool() {
    static Pool* shared = new Pool;  // outlives every record: holders may be static
    return *shared;
}

// Frees a record and forgets it, unless a newer copy has taken its place
// while the record was on its way out.
void releaseRecord(const Record* record) {
    {
        Pool& records = pool();
        std::lock_guard<std::mutex> guard(records.lock);
        auto found = records.records.find(bytesOf(*record));
        if (found != records.records.end() && found->first.data() == reinterpret_cast<const char*>(record))
            records.records.erase(found);
    }
    delete record;
}

}  // namespace

SharedParameterInfo shareParameterInfo(const quorix::QEDIParameterInfo_t& record) {
    Pool& records = pool();
    std::lock_guard<std::mutex> guard(records.lock);
    auto found = records.records.find(bytesOf(record));
    if (found != records.records.end()) {
        if (SharedParameterInfo held = found->second.lock()) return held;
        records.records.erase(found);
    }
    // Copied byte for byte, padding included, so that the copy's bytes are the key.
    auto* copy = new Record;
    std::memcpy(static_cast<void*>(copy), &record, sizeof(Record));
    SharedParameterInfo made(copy, &releaseRecord);
    records.records.emplace(bytesOf(*made), made);
    return made;
}

}  // namespace loom
