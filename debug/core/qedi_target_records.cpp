/*
 * Builds the description record of a component type: numbers go in through the initializer list,
 * texts are copied into the record's own fixed-size fields, so the caller's strings need not
 * outlive the call.
 */
#include "debug/core/qedi_target_records.h"

namespace quorix {

QEDITargetInfo_t::QEDITargetInfo_t(uint32_t id_, const char* targetName_, const char* instanceName_,
                                   const char* version_, const char* description_,
                                   const char* classification_, uint32_t parameterCount_,
                                   uint8_t executesSoftware_, uint32_t count2_, const char* text6_,
                                   uint32_t count3_, const char* text7_, uint8_t flag2_)
    : id(id_),
      parameterCount(parameterCount_),
      executesSoftware(executesSoftware_),
      count2(count2_),
      count3(count3_),
      flag2(flag2_) {
    // The member defaults have zeroed each text field by now, so a null source, which only clears
    // the first byte, still leaves the field all zero.
    copyToField1024(targetName, targetName_);
    copyToField1024(instanceName, instanceName_);
    copyToField1024(version, version_);
    copyToField1024(description, description_);
    copyToField1024(classification, classification_);
    copyToField1024(text6, text6_);
    copyToField1024(text7, text7_);
}

// instanceName, text6 and text7 go in as null and end up empty.
QEDITargetInfo_t::QEDITargetInfo_t(const char* targetName_, const char* version_, const char* description_,
                                   const char* classification_, uint32_t parameterCount_)
    : QEDITargetInfo_t(0, targetName_, nullptr, version_, description_, classification_, parameterCount_, 0,
                       0, nullptr, 0, nullptr, 0) {}

}  // namespace quorix
