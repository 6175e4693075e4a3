// The image add-on and its client side: loads from host files, from sent
// bytes and from bytes pulled from the calling client, raw through the
// instance's own memory_write or through the component's delegates, and the
// list of loaded images.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "opal/data/opal_instance_image.h"
#include "opal/data/opal_instance_image_callback.h"
#include "opal/records/opal_record_codec.h"
#include "tests/opal/data/data_test_support.h"
#include "tests/opal/services/peer_process.h"

namespace {

using namespace opal_data_test;

// A fresh directory, removed with its files.
struct ImageFiles {
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a pointer to a literal. Each fixture gets its own directory, which keeps tests
    // run side by side apart.
    ImageFiles() {
        char pattern[] = "/tmp/zrk_image_XXXXXX";
        dir = mkdtemp(pattern);
    }
    // Also removes what tests create without write(), such as FIFOs; rm unlinks them without
    // opening them.
    ~ImageFiles() { std::system(("rm -rf " + dir).c_str()); }

    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // its path is returned. No bytes still create an empty file.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    std::string dir;
};

// Gives 1, 8, 15, 22 and so on, modulo 256. Since 7 is odd, the values repeat only after 256
// bytes, so data shifted by fewer bytes than that does not match.
std::vector<uint8_t> countingBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t k = 0; k < n; ++k) bytes[k] = static_cast<uint8_t>(k * 7 + 1);
    return bytes;
}

// The memory fixture with the image add-on; format loads are logged and
// answer E_unknown_image_format for a path or bytes beginning with "bad".
struct ImageFixture : MemoryFixture {
    // The lambdas capture nothing and get the fixture back through self, so it must not move while
    // images holds the pointer. Both log into the model's log, where memory writes go too; one log
    // thus tells whether a load went raw or through a delegate.
    ImageFixture() {
        images.setLoadImageFileDelegate(this, [](void* self, const std::string& path) {
            static_cast<ImageFixture*>(self)->model.log.push_back("format file " + path);
            // The path is searched as a whole, so "/x/bad.elf" is refused as well.
            return path.find("bad") != std::string::npos ? E_unknown_image_format : E_ok;
        });
        images.setLoadImageDataDelegate(this, [](void* self, const std::vector<uint8_t>& bytes) {
            static_cast<ImageFixture*>(self)->model.log.push_back("format data " +
                                                                  std::to_string(bytes.size()));
            // The size is tested first, so that bytes[0] is not read from an empty buffer. The
            // first byte decides alone: 'b' with at least two more bytes is refused.
            return bytes.size() >= 3 && bytes[0] == 'b' ? E_unknown_image_format : E_ok;
        });
    }

    // The client serves image_loadDataRead itself: serve(position, size,
    // end, bytes) returns the code; each call is logged.
    template <class Serve>
    void serveChunks(Serve serve) {
        // serve is copied into the handler, because the handler runs long after serveChunks has
        // returned. The fixture itself is captured by pointer and has to outlive the calls.
        client.offer("image_loadDataRead", [this, serve](OpalReceivedRequest& request) {
            uint64_t position = 0, size = 0;
            bool end = false;
            request.getMandatoryArgU64(OpalPreEncodedKey("position"), position);
            request.getMandatoryArgU64(OpalPreEncodedKey("size"), size);
            request.getArgBool(OpalPreEncodedKey("end"), end);
            // Logged before serve runs, so that a refused call is counted too. A first chunk reads
            // "0x0,0x100000", the closing call "0x0,0x0 end".
            pulls.push_back(joined({position, size}) + (end ? " end" : ""));
            std::vector<uint8_t> bytes;
            const OpalErrorCode code = serve(position, size, end, bytes);
            if (code != E_ok) {
                request.setErrorResponse(code, "refused", std::string());
            } else {
                // The member is written straight to the underlying writer, so the object has to be
                // told of it with countMember before it is closed.
                OpalWordJsonObjectWriter object = request.beginResponse().beginObject();
                object.getWriter()->writeString("data");
                object.getWriter()->writeValue(OpalValue::fromByteArray(bytes));
                object.countMember();
                object.close();
            }
            // Both branches end here: the target waits for this answer, whether it carries bytes
            // or an error.
            request.finishResponse(*client.sendInterface);
        });
    }

    // image_loadData of the bytes with the params of a JSON object text.
    Answer loadData(const std::string& params, const std::vector<uint8_t>& bytes) {
        // The bytes are added as a value after parsing, so the short params text need not encode
        // them. A "data" member in the text would be replaced.
        std::map<std::string, OpalValue> members = parseParams(params);
        members["data"] = OpalValue::fromByteArray(bytes);
        return callMembers("image_loadData", members);
    }

    // Serves the image whole, in chunks of the size asked.
    void serveImage(const std::vector<uint8_t>& image) {
        // The image is copied into the lambda, so the caller's vector may go away.
        serveChunks([image](uint64_t position, uint64_t size, bool, std::vector<uint8_t>& bytes) {
            // At or past the end bytes stays empty, and min cuts the last chunk short; with 10
            // bytes, position 0 and size 0x100000 give all 10. The closing call with size 0 yields
            // an empty range.
            if (position < image.size())
                bytes.assign(image.begin() + position,
                             image.begin() + std::min<uint64_t>(image.size(), position + size));
            return E_ok;
        });
    }

    OpalInstanceImage images{&target};
    ImageFiles files;
    // One line for each image_loadDataRead the client received, in order.
    std::vector<std::string> pulls;
};

TEST(ImageAddon, RawLoadsWriteTheBytesThroughTheOwnMemoryWrite) {
    ImageFixture fixture;
    EXPECT_EQ(fixture.loadData("{rawAddr:0x20,rawSpaceId:0}", {0x11, 0x22, 0x33}).text, "null");
    // The three bytes go out as one write of width 1 and count 3, packed lowest first: 0x11, 0x22,
    // 0x33 become 0x332211.
    EXPECT_EQ(fixture.model.log.back(), "write ram 0x20,0x1,0x3 {} 0x332211");
    EXPECT_EQ(fixture.model.byteAt(0x22), 0x33);
    // No bytes: success without a memory_write, recorded all the same.
    fixture.model.log.clear();
    EXPECT_EQ(fixture.loadData("{rawAddr:0x20,rawSpaceId:0}", {}).text, "null");
    EXPECT_TRUE(fixture.model.log.empty());
    // A request refused for its argument type leaves no record, so the list below holds the two
    // loads before it.
    EXPECT_EQ(fixture.call("image_loadData", "{data:'text'}").text,
              R"(E_argument_type_mismatch: Expected ByteArray but got String. {"name":"data"})");
    const std::string id = std::to_string(fixture.client.getInstId());
    // Records carry the id of the calling client, and addresses are decimal here: 0x20 is listed
    // as 32. The empty load has the same record as the one with bytes.
    EXPECT_EQ(fixture.call("image_getMetaInfoList").text,
              "[{\"path\":\"\",\"instanceSideFile\":false,\"instId\":" + id +
                  ",\"rawAddr\":32,\"rawSpaceId\":0},{\"path\":\"\",\"instanceSideFile\":false,\"instId\":" +
                  id + ",\"rawAddr\":32,\"rawSpaceId\":0}]");
    EXPECT_EQ(fixture.call("image_clearMetaInfoList").text, "null");
    EXPECT_EQ(fixture.call("image_getMetaInfoList").text, "[]");
}

// An image loaded for an instance that leaves while the target first asks to
// be told of leaving instances is not listed for it and keeps nothing: the
// unregistration, queued behind the load, is taken while the target waits
// for that answer.
TEST(ImageAddon, AnImageLoadedForAnInstanceThatLeavesMeanwhileIsNotListed) {
    // No raw arguments are sent, so the load goes to the logging delegate and image.elf need not
    // exist.
    ImageFixture fixture;
    PeerProcess peer(fixture.services.router);
    peer.connect("peer.debugger");
    // Both messages are just queued: neither runs until the router processes them below, and their
    // order puts the departure behind the load.
    peer.post(fixture.target.getInstId(), "image_loadFile", "path:'image.elf'");
    peer.postLeaving();
    fixture.services.router.processPendingMessages(false);
    // The load did run; what is dropped is its record.
    EXPECT_EQ(fixture.model.log.back(), "format file image.elf");
    EXPECT_EQ(fixture.call("image_getMetaInfoList").text, "[]");
    // The budget held for the peer's channel must be back at zero, or each client that leaves like
    // this would keep some of it taken.
    EXPECT_EQ(fixture.services.router.connectionBudget()->bytesOf(peer.channelId), 0u);
}

TEST(ImageAddon, FormatLoadsGoToTheDelegateAndOnlySuccessesAreRecorded) {
    ImageFixture fixture;
    EXPECT_EQ(fixture.loadData("{path:'fw'}", {'e', 'l', 'f'}).text, "null");
    EXPECT_EQ(fixture.loadData("{}", {'b', 'a', 'd'}).text,
              "E_unknown_image_format: Failed to load image from data");
    // One raw argument without the other is refused before a delegate is called, which is why the
    // log below has two entries for three requests.
    EXPECT_EQ(fixture.loadData("{rawSpaceId:0}", {1}).text,
              "E_missing_mandatory_argument: Both rawAddr and rawSpaceId must be specified");
    EXPECT_EQ(fixture.model.log, (std::vector<std::string>{"format data 3", "format data 3"}));
    // A load through the delegate is listed without rawAddr and rawSpaceId, instead of with zeros.
    EXPECT_EQ(fixture.call("image_getMetaInfoList").text,
              "[{\"path\":\"fw\",\"instanceSideFile\":false,\"instId\":" +
                  std::to_string(fixture.client.getInstId()) + "}]");
}

TEST(ImageAddon, FailedWritesAreAnsweredAndStillRecorded) {
    ImageFixture fixture;
    const char* load = "{rawAddr:0x20,rawSpaceId:0,path:'p'}";
    // With 0x1000 alone the load still counts as a success. Once 0xE142 stands beside it, the
    // answer takes that code and a message about a partial write.
    fixture.model.writeErrors = {0x1000};
    EXPECT_EQ(fixture.loadData(load, {1}).text, "null");
    fixture.model.writeErrors = {0x1000, 0xE142};
    const Answer partial = fixture.loadData(load, {1});
    EXPECT_EQ(partial.code, static_cast<OpalErrorCode>(0xE142));
    EXPECT_NE(partial.text.find("Failed to write all the data in memory"), std::string::npos) << partial.text;
    // Here the write as a whole fails, which gives another message than errors reported within a
    // write. The setting stays on for the next load, yet the unknown space 7 is what gets
    // answered.
    fixture.model.failWrite = E_io_error;
    EXPECT_EQ(fixture.loadData(load, {1}).text, "E_io_error: Failed to write memory");
    EXPECT_EQ(fixture.loadData("{rawAddr:0x20,rawSpaceId:7}", {1}).text,
              "E_unknown_memory_space_id: Failed to write memory");
    // All four loads are listed, the three failed ones too: memory may have changed even when a
    // write fails.
    EXPECT_EQ(fixture.images.metaInfoList().size(), 4u);
}

// One fixture serves all the cases, so the list checked at the end shows which of them left a
// record.
TEST(ImageAddon, FileLoadsReadOnlyRegularFilesOfBoundedSize) {
    ImageFixture fixture;
    const std::string raw = fixture.files.write("raw.bin", {0xAA, 0xBB});
    const std::string fifo = fixture.files.dir + "/fifo";
    // Opening a FIFO for reading normally blocks until a writer comes, so the load must refuse it
    // without waiting; otherwise this test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = fixture.files.dir + "/big";
    // Stretches an empty file to one byte over 1 GiB. On file systems with sparse files this takes
    // almost no disk space.
    ASSERT_EQ(truncate(fixture.files.write("big", {}).c_str(), (int64_t{1} << 30) + 1), 0);
    const std::string missing = fixture.files.dir + "/missing";
    struct FileCase {
        std::string params;
        std::string answer;
    };
    // The paths are put in unescaped, which works as long as the temporary directory's name has no
    // quote. The two "null" rows are the raw load and the load through the delegate; /x/bad.elf
    // need not exist, since the delegate decides by name.
    const FileCase cases[] = {
        {"{path:'" + raw + "',rawAddr:0x30,rawSpaceId:0}", "null"},
        {"{path:'" + raw + "',rawAddr:0x30}",
         "E_missing_mandatory_argument: Both rawAddr and rawSpaceId must be specified"},
        {"{path:'" + missing + "',rawAddr:0x30,rawSpaceId:0}",
         "E_error_opening_file: Failed to read file '" + missing + "'"},
        {"{path:'" + fifo + "',rawAddr:0x30,rawSpaceId:0}",
         "E_error_opening_file: Failed to read file '" + fifo + "'"},
        {"{path:'" + fixture.files.dir + "',rawAddr:0x30,rawSpaceId:0}",
         "E_error_opening_file: Failed to read file '" + fixture.files.dir + "'"},
        {"{path:'" + big + "',rawAddr:0x30,rawSpaceId:0}",
         "E_data_size_error: Failed to read file '" + big + "'"},
        {"{path:'" + raw + "'}", "null"},
        {"{path:'/x/bad.elf'}", "E_unknown_image_format: Failed to load image from file '/x/bad.elf'"},
        {"{}", R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"path"})"},
    };
    for (const FileCase& c : cases)
        EXPECT_EQ(fixture.call("image_loadFile", c.params).text, c.answer) << c.params;
    // The second byte of raw.bin, loaded at 0x30.
    EXPECT_EQ(fixture.model.byteAt(0x31), 0xBB);
    const std::string id = std::to_string(fixture.client.getInstId());
    // Both records are marked as files on the instance's side. The first lists 0x30 as 48, the
    // second has no raw members.
    EXPECT_EQ(fixture.call("image_getMetaInfoList").text,
              "[{\"path\":\"" + raw + "\",\"instanceSideFile\":true,\"instId\":" + id +
                  ",\"rawAddr\":48,\"rawSpaceId\":0},{\"path\":\"" + raw +
                  "\",\"instanceSideFile\":true,\"instId\":" + id + "}]");
    // Without delegates a load that is not raw has nowhere to go. It is answered with
    // E_not_implemented and not recorded.
    AddonFixture bare;
    OpalInstanceImage unset(&bare.target);
    EXPECT_EQ(bare.call("image_loadFile", "{path:'a'}").text,
              "E_not_implemented: Failed to load image from file 'a'");
    EXPECT_EQ(bare.call("image_loadData", "{data:{__u8a:[0xCB00000000000000]}}").text,
              "E_not_implemented: Failed to load image from data");
    EXPECT_TRUE(unset.metaInfoList().empty());
}

// A chunk shorter than asked ends the reading, after which one call with size 0 and end set lets
// the client release the image.
TEST(ImageAddon, PullsAskForChunksUntilAShortOneThenEnd) {
    struct PullCase {
        size_t size;
        std::vector<std::string> pulls;
        const char* answer;
    };
    // The space ends at 0xFFFF: the image's write is refused from the first
    // of its pieces that begins past that, the pieces before it written.
    const PullCase cases[] = {
        {10, {"0x0,0x100000", "0x0,0x0 end"}, "null"},
        {0x100000,
         {"0x0,0x100000", "0x100000,0x100000", "0x0,0x0 end"},
         "E_address_out_of_range: Failed to write all the data in memory"},
        {0, {"0x0,0x100000", "0x0,0x0 end"}, "null"},
    };
    for (const PullCase& c : cases) {
        ImageFixture fixture;
        const std::vector<uint8_t> image = countingBytes(c.size);
        fixture.serveImage(image);
        // The serving lambda ignores the tag, so its value does not matter here. The path opens
        // nothing; it ends up in the record.
        EXPECT_EQ(fixture.call("image_loadDataPull", "{tag:4,rawAddr:0x8000,rawSpaceId:0,path:'hint'}").text,
                  c.answer);
        EXPECT_EQ(fixture.pulls, c.pulls) << c.size;
        // From 0x8000 there is room for 0x8000 bytes below the end of the space, so the comparison
        // stops there for the large image.
        const std::vector<uint8_t> written(
            fixture.model.bytes.begin() + 0x8000,
            fixture.model.bytes.begin() + 0x8000 + std::min<size_t>(c.size, 0x8000));
        EXPECT_TRUE(std::equal(written.begin(), written.end(), image.begin())) << c.size;
        // Recorded for the refused write as well; at() throws if the list is empty.
        EXPECT_EQ(fixture.images.metaInfoList().at(0).path, "hint");
    }
}

TEST(ImageAddon, APullEndsOnTheFirstFailureAndTheEndCallIsAlwaysMade) {
    struct FailureCase {
        // Put into the failure messages, since several cases share the same params.
        const char* name;
        // Serves a chunk: the code and the size of the bytes it returns.
        OpalErrorCode (*serve)(uint64_t position, bool end, std::vector<uint8_t>& bytes);
        const char* params;
        const char* answer;
        // Counts the closing call too, if one is made.
        size_t calls;
        const char* lastCall;
    };
    const FailureCase cases[] = {
        {"failing end",
         [](uint64_t, bool end, std::vector<uint8_t>& bytes) {
             // Five bytes are a short chunk, so reading stops after one call. The error of the
             // closing call still fails the load, though the data had arrived.
             bytes.assign(5, 1);
             return end ? E_io_error : E_ok;
         },
         "{tag:0}", "E_io_error: Failed to pull data from the caller", 2, "0x0,0x0 end"},
        // A failed chunk ends the pull at once.
        {"failing chunk",
         [](uint64_t position, bool, std::vector<uint8_t>& bytes) {
             // The first chunk is full, so a second is asked for at 0x100000 and refused. That
             // refused call is the last one; no closing call follows it.
             bytes.assign(kImageChunkBytes, 1);
             return position == kImageChunkBytes ? E_io_error : E_ok;
         },
         "{tag:0}", "E_io_error: Failed to pull data from the caller", 2, "0x100000,0x100000"},
        {"without end",
         [](uint64_t, bool, std::vector<uint8_t>& bytes) {
             // The chunks are full each time, so this client alone would go on without end. Three
             // reach the limit of 3 * kImageChunkBytes exactly, the fourth exceeds it, and the
             // closing call makes five.
             bytes.assign(kImageChunkBytes, 1);
             return E_ok;
         },
         "{tag:0}", "E_data_size_error: Failed to pull data from the caller", 5, "0x0,0x0 end"},
        {"overlong chunk",
         [](uint64_t, bool, std::vector<uint8_t>& bytes) {
             // One byte more than was asked for is an error on the first chunk, but the closing
             // call is still made.
             bytes.assign(kImageChunkBytes + 1, 1);
             return E_ok;
         },
         "{tag:0}", "E_data_size_error: Failed to pull data from the caller", 2, "0x0,0x0 end"},
        {"lone rawAddr",
         [](uint64_t, bool, std::vector<uint8_t>& bytes) {
             // The raw arguments are checked after the pull, so the client sees a chunk and a
             // closing call before the request is refused.
             bytes.assign(3, 1);
             return E_ok;
         },
         "{tag:0,rawAddr:0}", "E_missing_mandatory_argument: Both rawAddr and rawSpaceId must be specified",
         2, "0x0,0x0 end"},
    };
    for (const FailureCase& c : cases) {
        ImageFixture fixture;
        // Lowered so that the endless client reaches the limit within a few chunks.
        fixture.images.maxPulledBytes = 3 * kImageChunkBytes;
        // c is captured by reference, which holds because the fixture lives no longer than this
        // pass of the loop.
        fixture.serveChunks([&c](uint64_t position, uint64_t, bool end, std::vector<uint8_t>& bytes) {
            return c.serve(position, end, bytes);
        });
        EXPECT_EQ(fixture.call("image_loadDataPull", c.params).text, c.answer) << c.name;
        // Asserted, since back() on an empty vector is undefined.
        ASSERT_EQ(fixture.pulls.size(), c.calls) << c.name;
        EXPECT_EQ(fixture.pulls.back(), c.lastCall) << c.name;
        // Unlike failed writes, a pull that ends in an error leaves no record.
        EXPECT_TRUE(fixture.images.metaInfoList().empty()) << c.name;
    }
}

// The bytes of an image_loadDataRead answer, or its error.
std::string chunkOf(const Answer& answer) {
    // An error's text is returned in place of the bytes, so a table of cases can hold both kinds
    // of answer in one column.
    if (answer.code != E_ok) return answer.text;
    // The reader points into answer.result, so all decoding happens while answer is alive.
    OpalWordJsonReader reader(answer.result.data(), answer.result.data() + answer.result.size());
    OpalWordJsonObjectReader result = reader.beginObject();
    std::vector<uint8_t> bytes;
    readMandatoryMember(result, OpalPreEncodedKey("data"),
                        [&](OpalWordJsonReader& r) { r.readByteArray(bytes); });
    std::string text = "[";
    for (uint8_t byte : bytes) text += (text.size() > 1 ? "," : "") + std::to_string(byte);
    return text + "]";
}

TEST(ImageAddon, TheClientSideServesTaggedFilesUntilTheirEnd) {
    AddonFixture fixture;
    ImageFiles files;
    OpalInstanceImage_Callback callback(&fixture.target);
    const std::string ten = files.write("ten", countingBytes(10));
    EXPECT_EQ(callback.openImage(files.dir + "/none"), OpalInstanceImage_Callback::kNoTag);
    // What is no regular file is refused at once: a FIFO nobody writes to
    // would hold the open for ever.
    const std::string fifo = files.dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& notAFile : {files.dir, fifo, std::string("/dev/zero")})
        EXPECT_EQ(callback.openImage(notAFile), OpalInstanceImage_Callback::kNoTag) << notAFile;
    // Tags count up from 0 and the refused opens above used none. The same path opened twice gets
    // two tags, each with a file to end on its own.
    ASSERT_EQ(callback.openImage(ten), 0u);
    ASSERT_EQ(callback.openImage(ten), 1u);
    struct ReadCase {
        const char* params;
        const char* answer;
    };
    // The rows run in order on the same open files, so they must not be rearranged. Failed reads
    // leave tag 0 usable; a read with end returns its bytes and then closes it, after which tag 1
    // still works. 0x100001 is one byte over the largest chunk, and 0x8000000000000000 does not
    // fit a signed 64-bit offset. As a flag 1 is accepted, 2 and 'true' are not.
    const ReadCase cases[] = {
        {"{tag:0,position:0,size:0x100000}", "[1,8,15,22,29,36,43,50,57,64]"},
        {"{tag:0,position:4,size:3}", "[29,36,43]"},
        {"{tag:0,position:10,size:5}", "[]"},
        {"{tag:0,position:100,size:5}", "[]"},
        {"{tag:0,position:0,size:0x100001}", "E_data_size_error: Failed to read data"},
        {"{tag:0,position:0x8000000000000000,size:1}", "E_io_error: Failed to read data"},
        {"{tag:0,position:0,size:0,end:2}",
         R"(E_argument_type_mismatch: Cannot convert value to bool. {"name":"end"})"},
        {"{tag:0,position:0,size:0,end:'true'}",
         R"(E_argument_type_mismatch: Cannot convert value to bool. {"name":"end"})"},
        // size 0 reads nothing and keeps the file open until "end".
        {"{tag:0,position:0,size:0}", "[]"},
        {"{tag:0,position:2,size:5,end:1}", "[15,22,29,36,43]"},
        {"{tag:0,position:0,size:1}", "E_io_error: Failed to read data"},
        {"{tag:1,position:0,size:1}", "[1]"},
        {"{tag:2,position:0,size:1}", "E_io_error: Failed to read data"},
        {"{tag:1,position:0,size:0,end:true}", "[]"},
        {"{tag:1,position:0,size:0}", "E_io_error: Failed to read data"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(chunkOf(fixture.call("image_loadDataRead", c.params)), c.answer) << c.params;
    // Tags 0 and 1 are closed by now but not given out again, so a late request for an old image
    // cannot reach a new one.
    EXPECT_EQ(callback.openImage(ten), 2u);
    // Byte 9 is 9 * 7 + 1 = 64, the last one, so a request for 8 bytes gets 1.
    EXPECT_EQ(chunkOf(fixture.call("image_loadDataRead", "{tag:2,position:9,size:8}")), "[64]");
}

TEST(ImageAddon, AClientCallbackServesAWholePull) {
    ImageFixture fixture;
    // Set up on the client and not on the target, because the target's pull calls back into the
    // instance that asked for the load.
    OpalInstanceImage_Callback callback(&fixture.client);
    // One full chunk and ten bytes, so the pull needs a second, short chunk.
    const std::vector<uint8_t> image = countingBytes(0x100000 + 10);
    const uint64_t tag = callback.openImage(fixture.files.write("image", image));
    EXPECT_EQ(
        fixture.call("image_loadDataPull", "{tag:" + std::to_string(tag) + ",rawAddr:0,rawSpaceId:1}").text,
        "null");
    // Written in pieces of 64 KiB, so that a write and its answer take
    // little beside the image, whatever its size.
    std::vector<std::string> writes;
    // Each line is cut before the attributes, which also drops the data: up to 64 KiB of hex would
    // make a failure message unreadable.
    for (const std::string& line : fixture.model.log)
        if (line.rfind("write ", 0) == 0) writes.push_back(line.substr(0, line.find(" {")));
    // 0x100000 bytes are 16 pieces of 0x10000, and the remaining ten bytes make the seventeenth.
    ASSERT_EQ(writes.size(), 17u);
    EXPECT_EQ(writes.front(), "write flat 0x0,0x1,0x10000");
    EXPECT_EQ(writes[1], "write flat 0x10000,0x1,0x10000");
    EXPECT_EQ(writes.back(), "write flat 0x100000,0x1,0xa");
    // Compares as many bytes as the model holds, from the start of the image.
    EXPECT_TRUE(std::equal(fixture.model.bytes.begin(), fixture.model.bytes.end(), image.begin()));
    std::vector<uint8_t> bytes;
    // The pull's closing call has closed the file, so reading the same tag directly fails.
    EXPECT_EQ(callback.readImageChunk(tag, 0, 1, false, bytes), E_io_error);
}

}  // namespace
