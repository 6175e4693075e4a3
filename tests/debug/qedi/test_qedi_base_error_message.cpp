// readErrorMessage against interfaces that misreport the length, keep their
// text or clear it when fetched, and against the base itself.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "debug/core/parameter_text.h"
#include "debug/qedi/qedi_all_unsupported.h"
#include "debug/qedi/qedi_base.h"
#include "tests/debug/qedi/fake_component_side.h"

namespace qedi_test {
namespace {

// Answers every fetch with its text cut to the buffer, reporting `reported`
// as the length when set, else the length it copied.
class ScriptedErrorText : public quorix::QEDIAllUnsupported {
public:
    std::string text;
    bool clearOnFetch = false;
    // Zero stands for "report what was copied", so a case cannot script a reported length of zero
    // for a text that isn't empty.
    uint32_t reported = 0;
    quorix::QEDIReturn_t status = quorix::QEDI_RET_OK;
    std::vector<uint32_t> bufferSizes;

    quorix::QEDIReturn_t QEDIGetErrorMessage(uint32_t bufferSize, uint32_t* outLength,
                                             char* buffer) override {
        bufferSizes.push_back(bufferSize);
        const size_t copied = std::min<size_t>(bufferSize, text.size());
        std::memcpy(buffer, text.data(), copied);
        // A text that fills the buffer arrives without a terminator, so the reader can't depend on
        // finding one. With 3000 characters and a buffer of 1024, the last byte is still 'e'.
        if (copied < bufferSize) buffer[copied] = '\0';
        *outLength = reported != 0 ? reported : static_cast<uint32_t>(copied);
        // Clearing comes after the copy, so the first fetch still delivers its part and a second
        // one gets an empty text of length 0.
        if (clearOnFetch) text.clear();
        return status;
    }
};

TEST(ReadErrorMessage, TakesTheWholeTextWhateverTheInterfaceReports) {
    // 3000 characters fill buffers of 1024 and 2048 completely and fit in 4096 with room to spare,
    // hence the three fetches of the kept text. When the text is cleared on fetch, the 2048 fetch
    // comes back empty and the first 1024 characters are the result.
    const std::string longText(3000, 'e');
    const struct {
        const char* what;
        std::string text;
        bool clearOnFetch;
        uint32_t reported;
        std::string expected;
        std::vector<uint32_t> bufferSizes;
    } cases[] = {
        {"short", "bad value", false, 0, "bad value", {1024}},
        {"length above the buffer", "bad value", false, 5000, "bad value", {1024}},
        {"empty", "", false, 0, "", {1024}},
        {"long, kept", longText, false, 0, longText, {1024, 2048, 4096}},
        {"long, length above every buffer", longText, false, 90000, longText, {1024, 2048, 4096}},
        {"long, cleared on fetch", longText, true, 0, longText.substr(0, 1024), {1024, 2048}},
    };
    for (const auto& c : cases) {
        ScriptedErrorText iface;
        iface.text = c.text;
        iface.clearOnFetch = c.clearOnFetch;
        iface.reported = c.reported;
        // The old content makes the empty case meaningful: the text must be replaced, not merely
        // left alone.
        std::string text = "old";
        EXPECT_EQ(readErrorMessage(iface, text), quorix::QEDI_RET_OK) << c.what;
        EXPECT_EQ(text, c.expected) << c.what;
        EXPECT_EQ(iface.bufferSizes, c.bufferSizes) << c.what;
    }
}

TEST(ReadErrorMessage, PassesTheInterfacesFailureOn) {
    ScriptedErrorText iface;
    iface.text = "bad value";
    iface.status = quorix::QEDI_RET_NOT_SUPPORTED;
    std::string text = "old";
    EXPECT_EQ(readErrorMessage(iface, text), quorix::QEDI_RET_NOT_SUPPORTED);
    // The fake copies its text into the buffer even when it returns a failure, so this shows that
    // the caller's string is untouched unless the fetch succeeds.
    EXPECT_EQ(text, "old");
}

struct Failing {
    quorix::QEDIReturn_t modify(quorix::QEDITargetFeatures_t*) {
        throw std::runtime_error(std::string(300, 'x'));
    }
};

TEST(ReadErrorMessage, ReadsALongErrorOfTheBaseWhole) {
    loom::QEDIBase base("top.cpu", nullptr);
    FakeComponentSide component(base);
    Failing failing;
    loom::bindBehaviour<&Failing::modify>(component.userImpl.connector.QEDIModifyTargetFeatures, &failing);
    quorix::QEDITargetFeatures_t features;
    // The exception thrown by the bound behaviour comes back as a general error, and its text is
    // what the fetches below read.
    ASSERT_EQ(base.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_GENERAL_ERROR);
    std::string text;
    EXPECT_EQ(readErrorMessage(base, text), quorix::QEDI_RET_OK);
    EXPECT_EQ(text, std::string(300, 'x'));
    EXPECT_EQ(readErrorMessage(base, text), quorix::QEDI_RET_OK);
    EXPECT_EQ(text, "") << "fetching cleared the text";
}

}  // namespace
}  // namespace qedi_test
