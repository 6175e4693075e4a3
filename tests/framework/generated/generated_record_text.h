// Records as text, field by field, for comparisons in tests: padding bytes
// between the fields carry no value, so records are not compared as memory.
#pragma once

#include <sstream>
#include <string>

#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"

namespace generated_test_tree {

inline std::string recordText(const quorix::QEDIParameterInfo_t& r) {
    std::ostringstream out;
    out << std::hex << r.id << std::dec << " '" << r.name << "' type " << r.dataType << " '" << r.description
        << "' runtime " << r.isRunTime << " [" << r.minValue << ", " << r.maxValue << "] " << r.defaultValue
        << " '" << r.defaultString << "'";
    return out.str();
}

inline std::string recordText(const quorix::QEDITargetInfo_t& r) {
    std::ostringstream out;
    out << r.id << " '" << r.targetName << "' '" << r.instanceName << "' '" << r.version << "' '"
        << r.description << "' '" << r.classification << "' " << r.parameterCount << " "
        << int(r.executesSoftware) << " " << r.count2 << " '" << r.text6 << "' " << r.count3 << " '"
        << r.text7 << "' " << int(r.flag2);
    return out.str();
}

}  // namespace generated_test_tree
