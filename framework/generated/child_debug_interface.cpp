/*
 * Finds a child's debug interface by instance name and sets single parameters through such an
 * interface. A failed lookup can be passed straight to the setter, which returns false for null.
 */
#include "framework/generated/child_debug_interface.h"

#include "debug/core/qedi_parameter_records.h"
#include "debug/core/text_field.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

quorix::QEDI* obtainQEDIOfSubinstance(const std::string& instanceName, const loom::InterfaceMap& interfaces) {
    const auto found = interfaces.find(instanceName);
    if (found == interfaces.end() || !found->second) return nullptr;
    return dynamic_cast<quorix::QEDI*>(found->second->findInterface("quorix.QEDI2", 0, nullptr));
}

bool setQEDIParameterByName(quorix::QEDI* qedi, const char* parameterName, int64_t integerValue,
                            const char* text) {
    if (!qedi) return false;
    quorix::QEDIParameterInfo_t info;
    if (qedi->QEDIGetParameterInfo(parameterName, &info) != quorix::QEDI_RET_OK) return false;
    // The set call identifies the parameter by id, hence the lookup by name first. The integer and
    // the text are both filled in, whatever data type the lookup reported.
    quorix::QEDIParameterValue_t value;
    value.parameterId = info.id;
    value.dataType = info.dataType;
    value.intValue = integerValue;
    copyToField1024(value.stringValue, text ? text : "");
    // A new error record says: no error, no parameter, no message.
    quorix::QEDIFactoryErrorMessage_t error;
    return qedi->QEDISetParameters(1, &value, &error) == quorix::QEDI_RET_OK;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
