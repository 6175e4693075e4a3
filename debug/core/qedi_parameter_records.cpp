/*
 * Fills a parameter record, copying the texts into its fixed fields so that it keeps no pointer to
 * the caller's strings.
 */
#include "debug/core/qedi_parameter_records.h"

namespace quorix {

QEDIParameterInfo_t::QEDIParameterInfo_t(uint32_t id_, const char* name_, uint32_t dataType_,
                                         const char* description_, uint32_t isRunTime_, int64_t minValue_,
                                         int64_t maxValue_, int64_t defaultValue_, const char* defaultString_)
    : id(id_),
      dataType(dataType_),
      isRunTime(isRunTime_),
      minValue(minValue_),
      maxValue(maxValue_),
      defaultValue(defaultValue_) {
    // Longer texts are cut to 1023 characters to fit the 1024-byte field.
    copyToField1024(name, name_);
    copyToField1024(description, description_);
    copyToField1024(defaultString, defaultString_);
}

}  // namespace quorix
