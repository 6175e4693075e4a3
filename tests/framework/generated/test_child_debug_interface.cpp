// Reaching a child's debug interface by instance name and setting one of its
// parameters by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/generated/child_debug_interface.h"
#include "tests/framework/generated/fake_qedi.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Describes its parameters by name and keeps the error record it was sent.
class DescribingQEDI : public generated_test::FakeQEDI {
public:
    // Held by value: the pointer handed to QEDISetParameters is the caller's, and the tests read
    // the record after that call has returned.
    quorix::QEDIFactoryErrorMessage_t receivedError;

    // The base runs first and alone decides the return code; a matching entry in parameters then
    // overwrites *info. That happens even when the base reports a failure, so a caller has to go
    // by the code and not by the filled record. Without a match *info stays as the base left it,
    // and of two entries with one name the later wins.
    quorix::QEDIReturn_t QEDIGetParameterInfo(const char* name, quorix::QEDIParameterInfo_t* info) override {
        const quorix::QEDIReturn_t result = FakeQEDI::QEDIGetParameterInfo(name, info);
        for (const quorix::QEDIParameterInfo_t& parameter : parameters) {
            if (std::strcmp(parameter.name, name) == 0) *info = parameter;
        }
        return result;
    }
    // Takes the copy before the base sees the pointer, so it shows the record exactly as the
    // caller sent it. The pointer is dereferenced unchecked and must not be null.
    quorix::QEDIReturn_t QEDISetParameters(uint32_t count, quorix::QEDIParameterValue_t* values,
                                           quorix::QEDIFactoryErrorMessage_t* error) override {
        receivedError = *error;
        return FakeQEDI::QEDISetParameters(count, values, error);
    }
};

class SetQEDIParameterByName : public testing::Test {
protected:
    SetQEDIParameterByName() {
        qedi.parameters.push_back({0x10000004, "NUMIRQ", quorix::QEDI_PARAM_INT, "", 0, 1, 480, 32, "32"});
        qedi.parameters.push_back(
            {0x1000005C, "platform_type", quorix::QEDI_PARAM_STRING, "", 0, 0, 0, 0, ""});
        // Differs from what the call must send.
        qedi.receivedError.errorCode = 99;
        qedi.receivedError.erroneousParameterId = 0;
        // One character is enough: the comparison with an empty text passes only if the first
        // character has become the terminator.
        qedi.receivedError.message[0] = '?';
    }

    DescribingQEDI qedi;
};

TEST_F(SetQEDIParameterByName, SendsOneValueWithTheDescribedIdAndType) {
    // Number and text are both passed although NUMIRQ is an integer parameter; both must arrive,
    // with id and type taken from the description and not from the caller.
    EXPECT_TRUE(gen::setQEDIParameterByName(&qedi, "NUMIRQ", 64, "sixty-four"));
    ASSERT_EQ(qedi.receivedValues.size(), 1u);
    const quorix::QEDIParameterValue_t& value = qedi.receivedValues[0];
    EXPECT_EQ(value.parameterId, 0x10000004u);
    EXPECT_EQ(value.dataType, quorix::QEDI_PARAM_INT);
    EXPECT_EQ(value.intValue, 64);
    EXPECT_STREQ(value.stringValue, "sixty-four");
    EXPECT_EQ(qedi.receivedError.errorCode, quorix::QEDI_FACTORY_NO_ERROR);
    EXPECT_EQ(qedi.receivedError.erroneousParameterId, 0xFFFFFFFFu);
    EXPECT_STREQ(qedi.receivedError.message, "");
}

TEST_F(SetQEDIParameterByName, ALongTextIsCutAndANullTextIsEmpty) {
    // Of 2000 characters the first 1023 must arrive. The comparison builds a std::string from the
    // buffer, so it also needs a terminator directly after the last kept character.
    const std::string longText(2000, 'x');
    EXPECT_TRUE(gen::setQEDIParameterByName(&qedi, "platform_type", 0, longText.c_str()));
    EXPECT_TRUE(gen::setQEDIParameterByName(&qedi, "platform_type", 0, nullptr));
    // Both calls add to the same list, the long text at index 0 and the null one at index 1. The
    // assertion stops the test before an index that does not exist.
    ASSERT_EQ(qedi.receivedValues.size(), 2u);
    EXPECT_EQ(std::string(qedi.receivedValues[0].stringValue), longText.substr(0, 1023));
    EXPECT_STREQ(qedi.receivedValues[1].stringValue, "");
}

TEST_F(SetQEDIParameterByName, EveryFailureIsFalse) {
    EXPECT_FALSE(gen::setQEDIParameterByName(nullptr, "NUMIRQ", 1, ""));

    // A forced result is keyed by the method's name. DescribingQEDI still fills in the description
    // of NUMIRQ, so the empty value list shows that the return code was obeyed.
    qedi.results["QEDIGetParameterInfo"] = quorix::QEDI_RET_NOT_SUPPORTED;
    EXPECT_FALSE(gen::setQEDIParameterByName(&qedi, "NUMIRQ", 1, ""));
    EXPECT_TRUE(qedi.receivedValues.empty()) << "nothing is set without a description";

    // The first forced failure has to go, or the call would stop at the description again and not
    // reach QEDISetParameters.
    qedi.results.erase("QEDIGetParameterInfo");
    qedi.results["QEDISetParameters"] = quorix::QEDI_RET_NOT_SUPPORTED;
    EXPECT_FALSE(gen::setQEDIParameterByName(&qedi, "NUMIRQ", 1, ""));
}

TEST(ObtainQEDIOfSubinstance, FindsTheChildsDebugInterfaceByExactName) {
    generated_test::FakeQEDI child;
    // Offers no "quorix.QEDI2".
    generated_test::RecordingQEDI silent;
    // The map holds plain pointers to locals, so both fakes must outlive the lookups.
    const loom::InterfaceMap map = {
        {"parent.child", &child}, {"parent.empty", nullptr}, {"parent.silent", &silent}};

    EXPECT_EQ(gen::obtainQEDIOfSubinstance("parent.child", map), &child);
    EXPECT_EQ(gen::find_subcomponent_debug_interface("parent.child", map), &child);
    // The last recorded call belongs to the second lookup above, the one through
    // find_subcomponent_debug_interface.
    const generated_test::QEDICall& lookup = child.calls.back();
    EXPECT_EQ(lookup.operation, "findInterface");
    EXPECT_EQ(lookup.arguments[1], "0") << "minimum revision";
    EXPECT_EQ(lookup.arguments[2], generated_test::argumentText(static_cast<uint32_t*>(nullptr)));
    // A null entry, an interface that does not offer the debug one, a shortened name, a lengthened
    // name and the bare last part: each must give null, so neither prefix nor suffix matches
    // count.
    for (const char* name : {"parent.empty", "parent.silent", "parent.chil", "parent.child.x", "child"})
        EXPECT_EQ(gen::obtainQEDIOfSubinstance(name, map), nullptr) << name;
}

}  // namespace
