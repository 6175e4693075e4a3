// Text to words to text: the compact form reads back to the same words, also
// for the deepest accepted value on a small stack.

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <sstream>
#include <string>

#include "json_test_words.h"
#include "opal/core/opal_error_exception.h"
#include "opal/json/opal_json_printer.h"

using namespace opal::r0main;
using namespace opal_json_test;

namespace {

std::string compact(const Words& words) {
    std::ostringstream text;
    EXPECT_EQ(printWordJsonAsJson(Compact, words.data(), words.size(), text), 0);
    return text.str();
}

// Texts already in the compact form: they print back unchanged.
const char* const kCompactTexts[] = {
    "{\"a\":[1,2,3],\"b\":\"x\\ty\",\"c\":[true,false,null,-5,[]],\"d\":{}}",
    "[0.1,-2.5,1e+300,18446744073709551615,-9223372036854775808]",
    "{\"jsonrpc\":\"2.0\",\"id\":4294967301,\"result\":[1,2]}",
    "{\"jsonrpc\":\"2.0\",\"id\":9,\"error\":{\"code\":-176,\"message\":\"bad\",\"data\":{\"n\":1}}}",
};

TEST(JsonRoundTrip, CompactTextPrintsBackUnchanged) {
    for (const char* text : kCompactTexts) {
        const Words words = parse(text);
        EXPECT_EQ(compact(words), text);
        EXPECT_EQ(parse(compact(words)), words) << text;
    }
}

// Relaxed text reads to the same words as its compact print.
TEST(JsonRoundTrip, RelaxedTextReadsBackThroughTheCompactForm) {
    for (const char* text :
         {"{ a : 'q\"uote' , b:[ 1, 0x20,010], }", "[1,2,]", "[[],[true,],{x:{y:{}}}]",
          "{__OpalU64H:1,__Opal64L:2}", "{jsonrpc:'2.0',id:7,error:{code:57600,message:'x'}}",
          "'\\u0001\\u007f'", "{__u8a:[14627691589699371011,197121]}"}) {
        const Words words = parse(text);
        EXPECT_EQ(parse(compact(words)), words) << text;
    }
}

// A request's params gain "instId" from the target when parsed, so each
// round adds one more: the text still reads back.
TEST(JsonRoundTrip, RequestsReadBackWithInstIdAddedAgain) {
    const Words words = parse("{jsonrpc:'2.0',id:7,method:'m',params:{instId:9,k:-1}}");
    const std::string printed = compact(words);
    EXPECT_EQ(
        printed,
        "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"m\",\"params\":{\"instId\":9,\"instId\":9,\"k\":-1}}");
    EXPECT_EQ(parse(printed).size(), words.size() + 2);
}

// UTF-8 text prints as it stands and reads back unchanged, whether it came
// as bytes or as escapes (a pair of them for a code point above U+FFFF).
TEST(JsonRoundTrip, Utf8TextSurvivesAPrintAndAParse) {
    struct Case {
        const char* text;
        const char* utf8;
    };
    const Case cases[] = {
        {"'\\u00e9'", "\xC3\xA9"},
        {"'Temperature in \xC2\xB0"
         "C, \\u20ac'",
         "Temperature in \xC2\xB0"
         "C, \xE2\x82\xAC"},
        {"'\\ud83d\\ude00 \xF4\x8F\xBF\xBF'", "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
        {"'caf\xC3\xA9 argument'", "caf\xC3\xA9 argument"},
    };
    for (const Case& c : cases) {
        const Words words = parse(c.text);
        EXPECT_EQ(words, stringWords(c.utf8)) << c.text;
        EXPECT_EQ(compact(words), std::string("\"") + c.utf8 + "\"") << c.text;
        EXPECT_EQ(parse(compact(words)), words) << c.text;
    }
}

TEST(JsonRoundTrip, DoublesKeepEveryDigit) {
    for (double value : {3.14159265, 0.1, 1.0 / 3, 2.0, 1e-300, -123456789.125, 5e-324}) {
        const Words words{0xCA00000000000000, doubleBits(value)};
        EXPECT_EQ(parse(compact(words)), words) << value;
    }
    const OpalValue withDefault = parseJsonValue("{defval:3.14159265}");
    EXPECT_EQ(withDefault.toJsonText(Compact), "{\"defval\":3.14159265}");
}

// Runs body on a thread with a stack of the given size.
void runOnStack(size_t stackBytes, const std::function<void()>& body) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(JsonRoundTrip, DeepestValueOnAOneMegabyteStack) {
    // 254 levels of objects and arrays, one more object and a message in it.
    std::string text;
    for (int level = 0; level < 127; ++level) text += "{a:[";
    text += "{x:{jsonrpc:'2.0',id:1,result:'s'}}";
    for (int level = 0; level < 127; ++level) text += "]}";
    std::string printed;
    Words words;
    Words again;
    std::string failure;
    runOnStack(1 << 20, [&] {
        try {
            words = parse(text);
            std::ostringstream out;
            for (unsigned format = 0; format <= AnnotatedIndented; ++format) {
                printWordJsonAsJson(format, words.data(), words.size(), out);
            }
            printed = compact(words);
            again = parse(printed);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(again, words);
    EXPECT_THROW(parse("[" + text + "]"), OpalErrorJsonParseError);
    EXPECT_EQ(printed.find("(encoding error"), std::string::npos);
}

}  // namespace
