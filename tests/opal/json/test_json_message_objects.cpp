// JSON-RPC message objects in JSON text become WordJSON messages.

#include <gtest/gtest.h>

#include "json_test_words.h"
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"

using namespace opal::r0main;
using namespace opal_json_test;

namespace {

// The name fits into one word, so expected messages can use word(0) as the complete member name.
constexpr OpalPreEncodedKey kInstId("instId");

// A request or notification to instance 5 for "instance_ping" whose params
// hold "instId" twice, as the parser writes it.
Words pingMessage(uint64_t id) {
    OpalWordJsonWriter writer;
    // The header holds the size of the whole message, which is unknown until the params are
    // closed, so it is filled in last.
    writer.append(0);
    writer.append(id);
    writer.append(5);
    writer.writeString("instance_ping");
    OpalWordJsonObjectWriter params = writer.beginObject();
    params.addU64(kInstId, 5);
    params.addU64(kInstId, 5);
    params.close();
    // An id of 0 selects the notification header 0xE1, any other id the request header 0xE0. The
    // size is added into the low bits.
    writer[0] = (id ? 0xE020000000000000 : 0xE120000000000000) + writer.size();
    return wordsOf(writer);
}

// The first text is strict JSON without an id. The second uses bare names, single quotes and a
// trailing comma and has to give the same words apart from header and id.
TEST(JsonMessageObjects, RequestsAndNotifications) {
    EXPECT_EQ(parse("{\"jsonrpc\":\"2.0\",\"method\":\"instance_ping\",\"params\":{\"instId\":5}}"),
              pingMessage(0));
    EXPECT_EQ(parse("{jsonrpc:'2.0', id:7, method:'instance_ping', params:{instId:5},}"), pingMessage(7));
}

TEST(JsonMessageObjects, RequestWithoutParamsTargetsInstanceZero) {
    // The id is given as two 32-bit halves, 1 and 2, which join to 0x100000002.
    const Words words = parse("{jsonrpc:'2.0',id:{__OpalU64H:1,__Opal64L:2},method:'m'}");
    // Eight words, as the header says. The target is 0, and although the text has no params, a
    // four-word object with instId 0 is written. The method "m" is one word: length 1 in the low
    // byte, then 0x6D.
    EXPECT_EQ(words, (Words{0xE020000000000008, 0x100000002, 0, 0x2000000000006D01, 0xB000000000000004, 1,
                            kInstId.word(0), 0}));
}

TEST(JsonMessageObjects, Responses) {
    // Word 1 is the id, word 2 its upper 32 bits and word 3 the error code, 0 for a success. For
    // id 7 word 2 is 0; for 0x100000005 below it is 1.
    EXPECT_EQ(parse("{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":true}"),
              (Words{0xE220000000000005, 7, 0, 0, wordjson::kTrue}));
    EXPECT_EQ(parse("{jsonrpc:'2.0',id:0x100000005,result:null}"),
              (Words{0xE220000000000005, 0x100000005, 1, 0, wordjson::kNull}));
    // Escaped member, marker and value texts read as the same written plainly.
    EXPECT_EQ(parse("{\"jsonrpc\":\"2.0\",\"i\\u0064\":{\"__Opal\\u0036\\u0034L\":7,\"__OpalU64H\":0},"
                    "\"r\\u0065sult\":\"a\\nb\"}"),
              parse("{jsonrpc:'2.0',id:7,result:'a\\nb'}"));
    // The first collected value is the one used, whatever member gave it.
    EXPECT_EQ(parse("{jsonrpc:'2.0',id:1,params:3,result:4}"), (Words{0xE220000000000005, 1, 0, 0, 3}));
}

TEST(JsonMessageObjects, ErrorResponses) {
    // Word 3 is the code, and 57600 is 0xE100. Message and data follow, and the header is set once
    // the final size is known.
    Words expected{0, 1, 0, 57600};
    expected = concat({expected, stringWords("x"), parse("{a:1}")});
    expected[0] = 0xE220000000000000 + expected.size();
    EXPECT_EQ(parse("{jsonrpc:'2.0',id:1,error:{code:57600,message:'x',data:{a:1}}}"), expected);
    const Words minusOne = parse("{jsonrpc:'2.0',id:1,error:{code:-1,message:''}}");
    // Stops the test before word 3 is read from a result that is too short.
    ASSERT_GE(minusOne.size(), 4u);
    EXPECT_EQ(minusOne[3], 0xFFFFFFFFFFFFFFFF);
    // Only the low 32 bits of the code count, sign-extended.
    EXPECT_EQ(parse("{jsonrpc:'2.0',id:1,error:{code:0x1FFFFFF50,message:''}}")[3], 0xFFFFFFFFFFFFFF50);
}

TEST(JsonMessageObjects, ObjectsOfOtherShapesStayObjects) {
    // Each text misses the message shape by a detail, such as another version, an unknown member,
    // a string or null as id, or neither result nor method. These are not errors: the text falls
    // back to an ordinary object.
    for (const char* text :
         {"{jsonrpc:'2.0',result:true}", "{jsonrpc:'1.0',id:7,result:true}",
          "{jsonrpc:'2.0',id:7,result:true,x:1}", "{jsonrpc:'2.0',id:'7',result:true}",
          "{jsonrpc:'2.0',id:null,result:true}", "{jsonrpc:'2.0',id:7}", "{id:7,result:true}",
          "{jsonrpc:'2.0',params:{}}", "{jsonrpc:2.0,id:7,result:true}",
          "{jsonrpc:'2.0',id:{__OpalS64H:0,__Opal64L:1},result:1}"}) {
        const Words words = parse(text);
        ASSERT_FALSE(words.empty()) << text;
        // The top four bits are 0xB for an object, where a message would have 0xE.
        EXPECT_EQ(words[0] >> 60, 0xBu) << text;
    }
}

TEST(JsonMessageObjects, ConversionErrorsPropagate) {
    // Once the members have the shape of a message, a value that does not convert is an error and
    // no longer a reason to fall back to an object. Here error is not an object, then its message
    // is missing, then params is an array.
    EXPECT_THROW(parse("{jsonrpc:'2.0',id:1,error:'bad'}"), OpalErrorTypeMismatch);
    EXPECT_THROW(parse("{jsonrpc:'2.0',id:1,error:{code:1}}"), OpalErrorUnknownMember);
    EXPECT_THROW(parse("{jsonrpc:'2.0',method:'m',params:[1]}"), OpalErrorTypeMismatch);
    try {
        parse("{jsonrpc:'2.0',id:1,error:{code:'x',message:''}}");
        ADD_FAILURE();
    } catch (const OpalErrorTypeMismatch& mismatch) {
        // The exception data names the member whose value did not convert.
        EXPECT_EQ(mismatch.getData(), "{name:\"code\"}");
    }
    try {
        parse("{jsonrpc:'2.0',method:'m',params:{instId:-1}}");
        ADD_FAILURE();
    } catch (const OpalErrorTypeMismatch& mismatch) {
        EXPECT_EQ(mismatch.getData(), "{name:\"instId\"}");
    }
    // Code 0 would make the words a success response.
    EXPECT_THROW(parse("{jsonrpc:'2.0',id:1,error:{code:0x100000000,message:'x'}}"), OpalErrorJsonParseError);
    // Syntax errors inside member values end the whole parse.
    EXPECT_THROW(parse("{jsonrpc:'2.0',id:1,result:[1 2]}"), OpalErrorJsonParseError);
}

}  // namespace
