// The UART's input file on its own: the bytes it delivers period by period,
// the prompt-wait commands it takes out, pipes, and what is no file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "peripherals/uart/uart_input_file.h"
#include "tests/peripherals/uart/temp_files.h"

namespace {

using loom::periph::UartInputFile;
using uart_test::tempPath;
using uart_test::writeFile;

constexpr uint16_t kNone = UartInputFile::NO_CHARACTER;

// Calls next() until the file has no more, or `limit` calls; each byte as a
// character, each NO_CHARACTER as '~'.
std::string drain(UartInputFile& input, size_t limit = 4096) {
    std::string seen;
    for (size_t i = 0; i < limit && input.hasMore(); ++i) {
        const uint16_t value = input.next();
        seen.push_back(value == kNone ? '~' : static_cast<char>(value));
    }
    return seen;
}

void transmit(UartInputFile& input, const std::string& text) {
    for (char c : text) input.transmitted(c);
}

struct CommandCase {
    const char* line;
    const char* prompt;  // empty: delivered as ordinary input
};

const CommandCase kCommandCases[] = {
    {"##WaitForPrompt login:", "login:"},
    {"## WaitForPrompt   login: ", "login: "},
    {"##\tWaitForPrompt\tx y", "x y"},
    {"##WaitForPromptlogin:", "login:"},
    {"##WaitForPrompt", ""},
    {"##WaitForPrompt   ", ""},
    {"##WaitForIt login:", ""},
    {"#WaitForPrompt login:", ""},
    {" ##WaitForPrompt login:", ""},
    {"echo ##WaitForPrompt", ""},
};

TEST(UartInputFile, CommandLinesAreRecognisedByTheirForm) {
    for (const CommandCase& c : kCommandCases)
        EXPECT_EQ(loom::periph::promptOfCommand(c.line, "##"), c.prompt) << c.line;
    EXPECT_EQ(loom::periph::promptOfCommand("  WaitForPrompt $", ""), "$") << "an empty escape sequence";
    EXPECT_EQ(loom::periph::promptOfCommand(std::string("##WaitForPrompt a\0b", 19), "##"), "a");
}

TEST(UartInputFile, OrdinaryLinesAreDeliveredByteForByte) {
    const std::string content = "ab\r\n\n  ##WaitFor x\n##\nlast";
    UartInputFile input;
    ASSERT_TRUE(input.open(writeFile("plain", content), "##"));
    EXPECT_EQ(drain(input), content + "~");
    EXPECT_FALSE(input.hasMore());
    EXPECT_EQ(input.next(), kNone);
}

TEST(UartInputFile, ACommandWaitsForItsPromptAndSwallowsTheWhiteSpaceAfterIt) {
    UartInputFile input;
    ASSERT_TRUE(input.open(writeFile("wait", "one\n##WaitForPrompt > \n\n   two\n"), "##"));
    EXPECT_EQ(drain(input, 5), "one\n~");
    EXPECT_TRUE(input.waitingForPrompt());
    EXPECT_EQ(input.prompt(), "> ");
    EXPECT_EQ(drain(input, 3), "~~~") << "nothing while waiting";
    transmit(input, ">>");
    EXPECT_TRUE(input.waitingForPrompt());
    transmit(input, " ");
    EXPECT_FALSE(input.waitingForPrompt());
    EXPECT_EQ(drain(input), "two\n~");
}

TEST(UartInputFile, ALongPromptIsFound) {
    const std::string prompt(300, 'p');
    UartInputFile input;
    ASSERT_TRUE(input.open(writeFile("long", "##WaitForPrompt " + prompt + "\nnext\n"), "##"));
    EXPECT_EQ(input.next(), kNone);
    EXPECT_EQ(input.prompt(), prompt);
    transmit(input, std::string(299, 'p') + "x" + std::string(299, 'p'));
    EXPECT_TRUE(input.waitingForPrompt());
    transmit(input, "p");
    EXPECT_FALSE(input.waitingForPrompt());
    EXPECT_EQ(drain(input), "next\n~");
}

TEST(UartInputFile, ALineLongerThanTheReadAheadIsDeliveredWhole) {
    const std::string line(UartInputFile::MAX_LINE + 20, 'z');
    UartInputFile input;
    ASSERT_TRUE(input.open(writeFile("wide", line + "\n"), "##"));
    EXPECT_EQ(drain(input), line + "\n~");
}

// A FIFO nobody writes to would hold the open: it is refused at once, and
// so is a folder.
TEST(UartInputFile, AFifoWithoutWriterOrAFolderIsRefusedAtOnce) {
    const std::string fifo = tempPath("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    UartInputFile input;
    EXPECT_FALSE(input.open(fifo, "##"));
    EXPECT_FALSE(input.open(tempPath(""), "##"));
    EXPECT_FALSE(input.hasMore());
    unlink(fifo.c_str());
}

// A pipe's end by the name another process gives it.
std::string pipeEndName(int fd) {
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
}

void send(int writer, const std::string& text) {
    ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// A pipe with a writer, as /dev/stdin is at the end of a shell pipe: every
// byte arrives, the first one too.
TEST(UartInputFile, APipeIsReadWhole) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    send(ends[1], "ab\n##WaitForPrompt $\ncd");
    UartInputFile input;
    ASSERT_TRUE(input.open(pipeEndName(ends[0]), "##"));
    close(ends[1]);
    close(ends[0]);
    EXPECT_EQ(drain(input, 8), "ab\n~~~~~");
    transmit(input, "$");
    EXPECT_EQ(drain(input), "cd~");
}

// A writer that stays and sends nothing holds no period: each delivers what
// has come, and the file ends only when the writer has gone. A line that may
// still become a command waits for its end; one that cannot comes at once,
// and so does the white space after a command, however late.
TEST(UartInputFile, APipeIsReadAsItsBytesCome) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    UartInputFile input;
    ASSERT_TRUE(input.open(pipeEndName(ends[0]), "##"));
    close(ends[0]);
    EXPECT_EQ(drain(input, 3), "~~~");
    EXPECT_TRUE(input.hasMore()) << "a period that finds nothing is no end";
    const struct {
        const char* sent;
        const char* seen;  // within six periods
    } steps[] = {
        {"x", "x~~~~~"},      {"late bytes\n", "late bytes\n~~~~~"},
        {"##Wait", "~~~~~~"}, {"ForPrompt $\n \n", "~~~~~~"},
        {"\t ", "~~~~~~"},
    };
    for (const auto& step : steps) {
        send(ends[1], step.sent);
        EXPECT_EQ(drain(input, std::string(step.seen).size()), step.seen) << step.sent;
    }
    EXPECT_TRUE(input.waitingForPrompt());
    transmit(input, "$");
    send(ends[1], " \nnext");
    EXPECT_EQ(drain(input, 6), "next~~");
    close(ends[1]);
    EXPECT_EQ(drain(input), "~");
    EXPECT_FALSE(input.hasMore());
}

TEST(UartInputFile, ALineMayBecomeACommandWhileItsStartIsOne) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view start;
        const char* escape;
        bool may;
    } cases[] = {
        {"", "##", true},
        {"#", "##", true},
        {"## Wait", "##", true},
        {"##WaitForPrompt x", "##", true},
        {" ", "", true},
        {"x", "##", false},
        {"#x", "##", false},
        {"##Waiting", "##", false},
        {" x", "", false},
        // What follows a NUL byte does not count.
        {"##WaitForPrompt a\0"sv, "##", true},
        {"##Wait\0For"sv, "##", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loom::periph::mayBecomeCommand(c.start, c.escape), c.may) << '"' << c.start << '"';
}

TEST(UartInputFile, AMissingFileCannotBeOpened) {
    UartInputFile input;
    EXPECT_FALSE(input.open(tempPath("missing") + "/none", "##"));
    EXPECT_FALSE(input.hasMore());
}

}  // namespace
