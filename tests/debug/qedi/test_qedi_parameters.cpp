// Parameters through the debug interface: listing, reading and writing by
// id, the default parameter store, and a component's take-over through
// its debug protocol port.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "debug/qedi/qedi_base.h"
#include "framework/connect/behaviour_binding.h"
#include "tests/debug/qedi/fake_debugger_callback.h"

namespace {

using quorix::QEDIParameterInfo_t;
using quorix::QEDIParameterValue_t;
using Lines = std::vector<std::string>;

constexpr uint32_t kCount = 0x10000001;
constexpr uint32_t kLabel = 0x10000002;
constexpr uint32_t kFlag = 0x10000003;

// The tests refer to these records by position as well as by id, for example kInfos[0] as "count",
// so a new entry belongs at the end. The defaults are 7 for the number, "unnamed" for the text and
// 0 for the switch.
const QEDIParameterInfo_t kInfos[] = {
    {kCount, "count", quorix::QEDI_PARAM_INT, "A number", 1, 0, 100, 7, ""},
    {kLabel, "label", quorix::QEDI_PARAM_STRING, "A text", 1, 0, 0, 0, "unnamed"},
    {kFlag, "flag", quorix::QEDI_PARAM_BOOL, "A switch", 1, 0, 1, 0, ""},
};

// Serves requests of both kinds. For a write, number or text carries the new value. For a read,
// only the id and the type matter and the result is written over the rest.
QEDIParameterValue_t valueOf(uint32_t id, uint32_t dataType, int64_t number = 0, const char* text = "") {
    QEDIParameterValue_t value;
    value.parameterId = id;
    value.dataType = dataType;
    value.intValue = number;
    copyToField1024(value.stringValue, text);
    return value;
}

// A component's live parameters behind accessors; `failures` scripts the
// result of a write by id.
struct FakeComponentParameters {
    AccessFuncResult readInt(uint32_t id, int64_t& out) {
        // at() throws for an id that is not in the map, so a read sent to the wrong kind of
        // accessor ends the test instead of quietly creating an entry.
        out = numbers.at(id);
        return 0;
    }
    AccessFuncResult readString(uint32_t id, std::string& out) {
        out = texts.at(id);
        return 0;
    }
    AccessFuncResult writeInt(uint32_t id, int64_t in) {
        // The scripted failure is returned before the number is stored, so a failed write leaves
        // the old value in place. The tests rely on this.
        if (failures.count(id) != 0) return failures[id];
        numbers[id] = in;
        return 0;
    }
    AccessFuncResult writeString(uint32_t id, const std::string& in) {
        texts[id] = in;
        return 0;
    }

    // All four accessors are bound for every id, whatever its type, so it is left to the interface
    // to pick the right one. They are bound to this object, which must therefore stay alive as
    // long as requests can reach the record.
    loom::QEDIParameterAccess access(uint32_t id) {
        loom::QEDIParameterAccess record;
        record.parameterId = id;
        record.readInt = decltype(record.readInt)::bind<&FakeComponentParameters::readInt>(this);
        record.readString = decltype(record.readString)::bind<&FakeComponentParameters::readString>(this);
        record.writeInt = decltype(record.writeInt)::bind<&FakeComponentParameters::writeInt>(this);
        record.writeString = decltype(record.writeString)::bind<&FakeComponentParameters::writeString>(this);
        return record;
    }

    // The starting values match the defaults in kInfos, so reading 7 for "count" does not by
    // itself tell whether the component or a default store answered. Tests that need to know use
    // other values.
    std::map<uint32_t, int64_t> numbers{{kCount, 7}, {kFlag, 0}};
    std::map<uint32_t, std::string> texts{{kLabel, "unnamed"}};
    std::map<uint32_t, AccessFuncResult> failures;
};

class QEDIParameters : public ::testing::Test {
protected:
    QEDIParameters() {
        // The debugger is registered for refreshes alone, so lines() holds nothing else and an
        // empty list means that no refresh was sent.
        const auto refreshOnly = qedi_test::flagsWith({quorix::kFlagRefresh});
        base.callbackObj().addCallback(&debugger, refreshOnly.data());
    }

    // The component hands over its three parameters with accessors, plus
    // the terminating record with id 0 and no accessors.
    void handOverComponentParameters() {
        // Four access records go with three parameter infos. The empty one at the end has id 0 and
        // no info, which is why the two counts are passed separately.
        const loom::QEDIParameterAccess records[] = {
            component.access(kCount), component.access(kLabel), component.access(kFlag), {}};
        base.addParameters(records, 4, kInfos, 3);
    }

    // Sets up the other source of parameters: a store filled from the infos and the creation
    // properties, with no component accessors behind it.
    void createStore(const loom::Params& properties) {
        loom::ComponentInstanceInfo entry;
        entry.parameterCount = 3;
        entry.parameterInfos = kInfos;
        base.createParameterStore(entry, properties);
    }

    loom::QEDIBase base{"x", nullptr};
    qedi_test::FakeDebuggerCallback debugger;
    FakeComponentParameters component;
    quorix::QEDIFactoryErrorMessage_t error;
};

TEST_F(QEDIParameters, TheDefaultStoreAnswersCreationValuesAndRefusesWrites) {
    struct Case {
        const char* name;
        loom::Params properties;
        int64_t count;
        const char* label;
        int64_t flag;
    };
    // The property texts are converted by parameter type: "0x10" is read as hexadecimal and gives
    // 16, and "true" and "false" become 1 and 0. A property that is not given falls back to the
    // default of its info, as "label" does in the last row.
    const Case cases[] = {
        {"defaults", {}, 7, "unnamed", 0},
        {"given", {{"count", "0x10"}, {"label", "uart"}, {"flag", "true"}}, 16, "uart", 1},
        {"other texts", {{"count", "-12"}, {"flag", "false"}}, -12, "unnamed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets an interface of its own, so no store from an earlier row can answer for
        // it.
        loom::QEDIBase owner("x", nullptr);
        loom::ComponentInstanceInfo entry;
        entry.parameterCount = 3;
        entry.parameterInfos = kInfos;
        owner.createParameterStore(entry, c.properties);
        QEDIParameterValue_t values[] = {valueOf(kCount, quorix::QEDI_PARAM_INT),
                                         valueOf(kLabel, quorix::QEDI_PARAM_STRING),
                                         valueOf(kFlag, quorix::QEDI_PARAM_BOOL)};
        uint32_t outCount = 0;
        ASSERT_EQ(owner.QEDIGetParameterValues(3, &outCount, values), quorix::QEDI_RET_OK);
        EXPECT_EQ(outCount, 3u);
        EXPECT_EQ(values[0].intValue, c.count);
        EXPECT_STREQ(values[1].stringValue, c.label);
        EXPECT_EQ(values[2].intValue, c.flag);
    }

    createStore({});
    QEDIParameterValue_t write = valueOf(kCount, quorix::QEDI_PARAM_INT, 3);
    // The store can be read but not written. The refused write must not send a refresh either,
    // while listing goes on working below.
    EXPECT_EQ(base.QEDISetParameters(1, &write, &error), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(debugger.lines(), Lines{});
    uint32_t outCount = 0;
    QEDIParameterInfo_t listed[3];
    ASSERT_EQ(base.QEDIGetParameters(0, 3, &outCount, listed), quorix::QEDI_RET_OK);
    EXPECT_STREQ(listed[2].name, "flag");
}

TEST_F(QEDIParameters, RefusedSetRequests) {
    handOverComponentParameters();
    // No record has this id. In decimal it is the 1073741825 that the expected message names.
    QEDIParameterValue_t unknown = valueOf(0x40000001, quorix::QEDI_PARAM_INT, 1);
    struct Case {
        const char* name;
        uint32_t count;
        QEDIParameterValue_t* values;
        quorix::QEDIReturn_t result;
        uint32_t errorCode;
        const char* message;
    };
    // The rows show the order of the checks. A count of 0 is accepted even with a null array, so
    // the count is looked at before the pointer. The array is only required when there is
    // something to set, and ids are looked up last.
    const Case cases[] = {
        {"nothing to set", 0, nullptr, quorix::QEDI_RET_OK, 0, ""},
        {"no values", 1, nullptr, quorix::QEDI_RET_INVALID_ARGUMENT, 11,
         "Argument 'params' must not be NULL"},
        {"unknown id", 1, &unknown, quorix::QEDI_RET_GENERAL_ERROR, 10,
         "Invalid parameter ID 1073741825 (note that the parameter IDs reported by "
         "QEDIFactory::GetParameters()   "
         "                       can not be used for QEDI::QEDISetParameters(), instead the ones reported by "
         "QEDI::QEDIGetparameters()                          of the same QEDI interface must be used)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every field is filled with stale data first, so the checks below prove that each call
        // resets the error record, including the call that succeeds.
        error.errorCode = 99;
        error.erroneousParameterId = 5;
        error.errorFlag = 1;
        copyToTextField(error.message, sizeof(error.message), "stale");
        EXPECT_EQ(base.QEDISetParameters(c.count, c.values, &error), c.result);
        EXPECT_EQ(error.errorCode, c.errorCode);
        EXPECT_STREQ(error.message, c.message);
        EXPECT_EQ(error.erroneousParameterId, 0xFFFFFFFFu);
        EXPECT_EQ(error.errorFlag, 0u);
    }
    // Without an error record the request is refused before the id is looked up. Otherwise the
    // unknown id would have given QEDI_RET_GENERAL_ERROR.
    EXPECT_EQ(base.QEDISetParameters(1, &unknown, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
    // This covers the empty request too: it returns QEDI_RET_OK but has changed nothing, so it
    // sends no refresh.
    EXPECT_EQ(debugger.lines(), Lines{});
}

TEST_F(QEDIParameters, ASuccessfulSetWritesEveryValueAndRefreshes) {
    handOverComponentParameters();
    QEDIParameterValue_t values[] = {valueOf(kCount, quorix::QEDI_PARAM_INT, 42),
                                     valueOf(kLabel, quorix::QEDI_PARAM_STRING, 0, "renamed")};
    EXPECT_EQ(base.QEDISetParameters(2, values, &error), quorix::QEDI_RET_OK);
    EXPECT_EQ(component.numbers[kCount], 42);
    EXPECT_EQ(component.texts[kLabel], "renamed");
    // One refresh for the whole request, not one for each of the two values.
    EXPECT_EQ(debugger.lines(), Lines{"refresh(8)"});
}

TEST_F(QEDIParameters, AFailedWriteEndsTheRequestAfterTheEarlierOnesWithoutRefresh) {
    struct Case {
        AccessFuncResult failure;
        quorix::QEDIReturn_t result;
        const char* diagnostic;
    };
    // A known access result such as 5 is translated silently. One that the interface does not
    // know, such as 42, becomes a general error and is also reported on stderr.
    const Case cases[] = {
        {5, quorix::QEDI_RET_BAD_VALUE, ""},
        {42, quorix::QEDI_RET_GENERAL_ERROR,
         "QEDIBase::AccessFuncResultToQediStatus(): unknown AccessFuncResult value '42'\n"},
    };
    handOverComponentParameters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        component.failures[kFlag] = c.failure;
        // The failure code doubles as the new number for "count", so each row writes a different
        // value, 5 and then 42, and the check below can't pass on what an earlier row left behind.
        QEDIParameterValue_t values[] = {valueOf(kCount, quorix::QEDI_PARAM_INT, c.failure),
                                         valueOf(kFlag, quorix::QEDI_PARAM_BOOL, 1)};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(base.QEDISetParameters(2, values, &error), c.result);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.diagnostic);
        // The values before the failing one stay written, as nothing is rolled back. "flag" keeps
        // its 0 because its write failed.
        EXPECT_EQ(component.numbers[kCount], c.failure);
        EXPECT_EQ(component.numbers[kFlag], 0);
    }
    // No refresh was sent although "count" did change. A partly completed request does not
    // announce its changes.
    EXPECT_EQ(debugger.lines(), Lines{});
}

TEST_F(QEDIParameters, ReadsByIdStopAtTheFirstFailure) {
    handOverComponentParameters();
    // Longer than the field of 1024 characters. The text is cut to 1023 so that the terminating
    // zero still fits, and the read counts as a success.
    std::string longText(1500, 'a');
    component.texts[kLabel] = longText;
    QEDIParameterValue_t values[] = {valueOf(kLabel, quorix::QEDI_PARAM_STRING),
                                     valueOf(kCount, quorix::QEDI_PARAM_INT),
                                     valueOf(0x40000001, quorix::QEDI_PARAM_INT)};
    uint32_t outCount = 99;
    EXPECT_EQ(base.QEDIGetParameterValues(3, &outCount, values), quorix::QEDI_RET_GENERAL_ERROR);
    // The counter gives the values read before the failure. The label and the number succeeded,
    // and the unknown third id ended the request.
    EXPECT_EQ(outCount, 2u);
    EXPECT_EQ(std::string(values[0].stringValue), longText.substr(0, 1023));
    EXPECT_EQ(values[1].intValue, 7);

    // The id is known here and only the requested type is not, so the failure shows that the type
    // in the request is checked as well as the id. No value was read, hence a count of 0.
    QEDIParameterValue_t unknownType = valueOf(kCount, 4);
    EXPECT_EQ(base.QEDIGetParameterValues(1, &outCount, &unknownType), quorix::QEDI_RET_GENERAL_ERROR);
    EXPECT_EQ(outCount, 0u);
    EXPECT_EQ(base.QEDIGetParameterValues(1, nullptr, values), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(base.QEDIGetParameterValues(1, &outCount, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
}

TEST_F(QEDIParameters, ARecordWithoutAccessorsIsNeverCalled) {
    handOverComponentParameters();
    // Id 0 is found, as it belongs to the terminating record, but its accessors are unbound. The
    // answer is QEDI_RET_NOT_SUPPORTED and not the general error an unknown id gets.
    QEDIParameterValue_t terminator = valueOf(0, quorix::QEDI_PARAM_INT, 1);
    uint32_t outCount = 0;
    EXPECT_EQ(base.QEDIGetParameterValues(1, &outCount, &terminator), quorix::QEDI_RET_NOT_SUPPORTED);
    EXPECT_EQ(base.QEDISetParameters(1, &terminator, &error), quorix::QEDI_RET_NOT_SUPPORTED);
}

TEST_F(QEDIParameters, ListsAWindowOfTheParameters) {
    struct Case {
        uint32_t start;
        uint32_t count;
        std::vector<uint32_t> ids;
    };
    // In the third row start plus count would wrap to 0 in 32 bits, so an end computed that way
    // would list nothing. The window must be cut to the two remaining parameters instead. A start
    // at or past the end, 3 or 7 here, succeeds with an empty list.
    const Case cases[] = {
        {0, 3, {kCount, kLabel, kFlag}},
        {1, 1, {kLabel}},
        {1, 0xFFFFFFFF, {kLabel, kFlag}},  // no wrap-around
        {3, 2, {}},
        {7, 2, {}},
    };
    uint32_t outCount = 0;
    // Three slots are enough even for the huge count, because no more than the three existing
    // parameters are ever listed.
    QEDIParameterInfo_t infos[3];
    // Before any parameters are handed over, the answer is QEDI_RET_NOT_SUPPORTED and not an empty
    // list.
    EXPECT_EQ(base.QEDIGetParameters(0, 3, &outCount, infos), quorix::QEDI_RET_NOT_SUPPORTED);
    handOverComponentParameters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        outCount = 99;
        ASSERT_EQ(base.QEDIGetParameters(c.start, c.count, &outCount, infos), quorix::QEDI_RET_OK);
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < outCount; ++i) ids.push_back(infos[i].id);
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(base.QEDIGetParameters(0, 3, nullptr, infos), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(base.QEDIGetParameters(0, 3, &outCount, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
}

TEST_F(QEDIParameters, FindsAParameterByItsExactName) {
    QEDIParameterInfo_t info;
    EXPECT_EQ(base.QEDIGetParameterInfo("label", &info), quorix::QEDI_RET_NOT_SUPPORTED);
    handOverComponentParameters();
    EXPECT_EQ(base.QEDIGetParameterInfo("label", &info), quorix::QEDI_RET_OK);
    EXPECT_EQ(info.id, kLabel);
    EXPECT_STREQ(info.defaultString, "unnamed");
    // A mere prefix of "label" must not match. Since parameters are present by now, a name that
    // isn't found gives a general error, unlike the same kind of request made before the
    // hand-over.
    EXPECT_EQ(base.QEDIGetParameterInfo("labe", &info), quorix::QEDI_RET_GENERAL_ERROR);
    EXPECT_EQ(base.QEDIGetParameterInfo(nullptr, &info), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(base.QEDIGetParameterInfo("label", nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
}

TEST_F(QEDIParameters, RepeatedIdsReachTheLaterRecord) {
    FakeComponentParameters later;
    later.numbers[kCount] = 70;
    // Both records carry the same id, but the first leads to the value 7 and the second to 70.
    // Reading 70 shows that the later record is the one reached.
    const loom::QEDIParameterAccess records[] = {component.access(kCount), later.access(kCount)};
    base.addParameters(records, 2, kInfos, 1);
    QEDIParameterValue_t value = valueOf(kCount, quorix::QEDI_PARAM_INT);
    uint32_t outCount = 0;
    ASSERT_EQ(base.QEDIGetParameterValues(1, &outCount, &value), quorix::QEDI_RET_OK);
    EXPECT_EQ(value.intValue, 70);
}

// A component that answers parameter requests itself.
struct TakeOver {
    quorix::QEDIReturn_t getParameters(unsigned int, unsigned int, unsigned int* outCount,
                                       QEDIParameterInfo_t*) {
        *outCount = 1;
        return quorix::QEDI_RET_CODE_6;
    }
    quorix::QEDIReturn_t getParameterInfo(const std::string& name, QEDIParameterInfo_t*) {
        asked = name;
        return quorix::QEDI_RET_CODE_7;
    }
    quorix::QEDIReturn_t getParameterValues(unsigned int, unsigned int*, QEDIParameterValue_t*) {
        return quorix::QEDI_RET_BUFFER_TOO_SMALL;
    }
    quorix::QEDIReturn_t setParameters(unsigned int, QEDIParameterValue_t*,
                                       quorix::QEDIFactoryErrorMessage_t*) {
        // Reports success without writing anything, which is enough for the interface to send its
        // refresh.
        return quorix::QEDI_RET_OK;
    }
    std::string asked;
};

TEST_F(QEDIParameters, BoundProtocolBehavioursTakeOver) {
    // The component's parameters are in place as well, so the test shows that the bound behaviours
    // win over them and not just that they fill a gap.
    handOverComponentParameters();
    TakeOver takeOver;
    auto& port = base.debugProtocolPort().connector;
    loom::bindBehaviour<&TakeOver::getParameters>(port.GetParameters, &takeOver);
    loom::bindBehaviour<&TakeOver::getParameterInfo>(port.GetParameterInfo, &takeOver);
    loom::bindBehaviour<&TakeOver::getParameterValues>(port.GetParameterValues, &takeOver);
    loom::bindBehaviour<&TakeOver::setParameters>(port.SetParameters, &takeOver);

    uint32_t outCount = 0;
    QEDIParameterInfo_t info;
    // The regular handling would refuse this id with QEDI_RET_GENERAL_ERROR. That the requests
    // below return something else means that the id was passed on unchecked.
    QEDIParameterValue_t unknown = valueOf(0x40000001, quorix::QEDI_PARAM_INT, 1);
    EXPECT_EQ(base.QEDIGetParameters(0, 3, &outCount, &info), quorix::QEDI_RET_CODE_6);
    EXPECT_EQ(outCount, 1u);
    EXPECT_EQ(base.QEDIGetParameterInfo("count", &info), quorix::QEDI_RET_CODE_7);
    EXPECT_EQ(takeOver.asked, "count");
    EXPECT_EQ(base.QEDIGetParameterValues(1, &outCount, &unknown), quorix::QEDI_RET_BUFFER_TOO_SMALL);
    EXPECT_EQ(base.QEDISetParameters(1, &unknown, &error), quorix::QEDI_RET_OK);
    // A set that the component handled itself is still followed by one refresh, as for a regular
    // successful set.
    EXPECT_EQ(debugger.lines(), Lines{"refresh(8)"});
}

}  // namespace
