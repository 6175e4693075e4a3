// The default parameter store of a debug interface: the values an instance
// was created with, by parameter id. Reads answer them; writes are refused.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "debug/core/params.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_return.h"
#include "debug/core/qedi_tables.h"

namespace loom {

class QEDIParameterStore {
public:
    // Each parameter of `infos` takes its property's text when `properties`
    // holds its name, else its default. Strings keep the text; booleans and
    // integers convert it ("true" is 1, otherwise C integer syntax); other
    // data types get no value.
    QEDIParameterStore(const quorix::QEDIParameterInfo_t* infos, uint32_t count, const Params& properties);

    // One accessor record per parameter of `infos`, bound to this store.
    std::vector<QEDIParameterAccess> accessRecords(const quorix::QEDIParameterInfo_t* infos, uint32_t count);

    // AccessFuncResult 0 when the store holds a value of that kind for `id`, else 1.
    AccessFuncResult readInt(uint32_t id, int64_t& out);
    AccessFuncResult readString(uint32_t id, std::string& out);
    // Always refused with 3.
    AccessFuncResult writeInt(uint32_t id, int64_t in);
    AccessFuncResult writeString(uint32_t id, const std::string& in);

private:
    std::map<uint32_t, int64_t> integers_;
    std::map<uint32_t, std::string> texts_;
};

}  // namespace loom
