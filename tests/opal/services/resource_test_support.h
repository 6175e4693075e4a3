#pragma once
// A component whose registers and strings stand behind a resource add-on on
// the test's target instance, and the lists it answers read as short lines.

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_resource_info.h"
#include "opal/services/opal_instance_resource.h"
#include "tests/opal/services/addon_test_support.h"

namespace opal_services_test {

// Values by rscId. A read appends the stored words (and undefined bits)
// as they are, so the add-on shapes what a careless delegate gives; a failing
// read leaves a stray word or string behind. Each write is logged as
// "id=value".
struct Registers {
    OpalErrorCode read(const ResourceInfo& info, ResourceReadResult& result) {
        const auto failure = failing.find(info.rscId);
        if (failure != failing.end()) {
            if (info.type == "string") {
                result.strings.push_back("stray");
            } else {
                result.data.push_back(0xDEAD);
            }
            return failure->second;
        }
        if (info.type == "string") {
            result.strings.push_back(texts[info.rscId]);
            return E_ok;
        }
        const Words& words = values[info.rscId];
        result.data.insert(result.data.end(), words.begin(), words.end());
        const Words& undefinedBits = undefined[info.rscId];
        result.undefinedBits.insert(result.undefinedBits.end(), undefinedBits.begin(), undefinedBits.end());
        return E_ok;
    }

    OpalErrorCode write(const ResourceInfo& info, const ResourceWriteValue& value) {
        const auto failure = failing.find(info.rscId);
        if (failure != failing.end()) return failure->second;
        std::string text = std::to_string(info.rscId) + "=";
        if (value.string) text += *value.string;
        if (value.data) {
            for (uint64_t i = 0; i < (info.bitWidth + 63) / 64; ++i) {
                char word[24];
                std::snprintf(word, sizeof word, "%s0x%" PRIx64, i ? "," : "", value.data[i]);
                text += word;
            }
        }
        if (!value.string && !value.data) text += "-";
        writes.push_back(text);
        return E_ok;
    }

    std::map<uint64_t, Words> values;
    std::map<uint64_t, Words> undefined;
    std::map<uint64_t, std::string> texts;
    std::map<uint64_t, OpalErrorCode> failing;
    std::vector<std::string> writes;
};

struct ResourceFixture : AddonFixture {
    // A resource of the current group served by the registers.
    ResourceEntry* add(const char* type, const char* name, uint64_t bitWidth) {
        ResourceEntry* entry = resources.addResource(type, name, std::string());
        entry->bitWidth = bitWidth;
        entry->readDelegate.bind<&Registers::read>(&registers);
        entry->writeDelegate.bind<&Registers::write>(&registers);
        return entry;
    }

    OpalInstanceResource resources{&target};
    Registers registers;
};

// A resource_getList answer as "rscId:name" items separated by blanks.
inline std::string listedResources(const Answer& answer) {
    if (answer.code != E_ok) return answer.text;
    std::vector<ResourceInfo> list;
    OpalWordJsonReader reader(answer.result.data(), answer.result.data() + answer.result.size());
    readRecordArray(reader, list, readResourceInfo);
    std::string line;
    for (const ResourceInfo& info : list) {
        line += (line.empty() ? "" : " ") + std::to_string(info.rscId) + ":" + info.name;
    }
    return line;
}

}  // namespace opal_services_test
