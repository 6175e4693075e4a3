/*
 * Fills an adapter's target features from its type's row and answers one bypass command itself,
 * passing the others to the base class. The answer is the same text for every row.
 */
#include "debug/adapter/generated_adapter.h"

#include <cstring>

#include "debug/core/text_field.h"
#include "framework/connect/node.h"

namespace loom {

namespace {

constexpr const char kGetFeaturesKeyword[] = "GetFeatures";
constexpr const char kGetFeaturesAnswer[] = "::VESPERKIT:";

}  // namespace

GeneratedAdapter::GeneratedAdapter(const GeneratedAdapterRow& row, const Node* component,
                                   ComponentBase* systemComponent)
    : QEDIBase(component != nullptr ? component->getName() : std::string(), systemComponent) {
    copyToField1024(targetFeatures.featureName, row.typeName);
    copyToField1024(targetFeatures.featureVersion, row.version);
    targetFeatures.flagB = 0;
    targetFeatures.flagC = 1;
    targetFeatures.pcRegisterId = 0xFFFFFFFFu;
}

quorix::QEDIReturn_t GeneratedAdapter::QEDIXfaceBypass(uint32_t commandSize, const char* command,
                                                       uint32_t responseSize, char* response) {
    if (command == nullptr || commandSize == 0) return quorix::QEDI_RET_INVALID_ARGUMENT;
    const char* ignoredRest = nullptr;
    // The response buffer is checked only after the keyword matches, so for other commands the
    // base decides what to do with a null or empty one.
    if (!matchBypassCommand(commandSize, command, kGetFeaturesKeyword, &ignoredRest))
        return QEDIBase::QEDIXfaceBypass(commandSize, command, responseSize, response);
    if (response == nullptr || responseSize == 0) return quorix::QEDI_RET_INVALID_ARGUMENT;
    // strncpy leaves the text unterminated when it fills the buffer, hence the explicit last byte.
    // The answer has 12 characters: a buffer of 13 holds it whole, one of 8 yields "::VESPE".
    std::strncpy(response, kGetFeaturesAnswer, responseSize);
    response[responseSize - 1] = '\0';
    return quorix::QEDI_RET_OK;
}

}  // namespace loom
