#include "runtime/run_files.h"

#include "runtime/file_kind.h"
#include "runtime/output_file.h"
#include "runtime/process_exit.h"
#include "tests/runtime/fixtures/fresh_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr const char* kIsInput = "it is one of the run's inputs";

class RunFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/run_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + folder_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    // A file of the folder holding `text`; its path.
    std::string file(const std::string& name, const std::string& text) const {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    std::string folder_;
};

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The record is the process's: each case runs in a process of its own.
TEST_F(RunFiles, AnInputNamedOrReadIsRefusedAsAnOutputUntouched) {
    const std::string named = file("image.elf", "image");
    const std::string read = file("script.py", "script");
    EXPECT_IN_FRESH_PROCESS({
        glr::keepRunFiles();
        glr::noteRunInputAt(named);
        const glr::OpenedFile input = glr::openFileOfKind(AT_FDCWD, read, O_RDONLY, glr::FileKinds::regular);
        ASSERT_GE(input.fd, 0);
        for (const std::string& path : {named, read}) {
            EXPECT_EQ(glr::HeldOutputFile(path).problem(), kIsInput) << path;
            EXPECT_EQ(glr::HeldOutputFile(folder_ + "/./" + path.substr(folder_.size() + 1)).problem(),
                      kIsInput);
        }
        EXPECT_EQ(fileText(named), "image");
        EXPECT_EQ(fileText(read), "script");
    });
}

TEST_F(RunFiles, TheFilesOfAFolderAreInputs) {
    ASSERT_EQ(mkdir((folder_ + "/checkpoint").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder_ + "/checkpoint/cpu0").c_str(), 0700), 0);
    const std::string inside = file("checkpoint/cpu0/registers", "state");
    EXPECT_IN_FRESH_PROCESS({
        glr::keepRunFiles();
        glr::noteRunInputsBelow(folder_ + "/checkpoint");
        EXPECT_EQ(glr::HeldOutputFile(inside).problem(), kIsInput);
        EXPECT_EQ(fileText(inside), "state");
    });
}

// An output opened before an input on its file is known leaves the file as
// it was, what it is given waiting, until every input is known.
TEST_F(RunFiles, AnOutputWaitsUntilTheInputsAreKnown) {
    const std::string kept = file("kept.txt", "an older run's line\n");
    const std::string clash = file("clash.txt", "typed by the user\n");
    EXPECT_IN_FRESH_PROCESS({
        glr::keepRunFiles();
        glr::HeldOutputFile log(kept);
        glr::HeldOutputFile uart(clash);
        EXPECT_TRUE(log.write("early\n", 6));
        EXPECT_TRUE(uart.write("early\n", 6));
        EXPECT_EQ(fileText(kept), "an older run's line\n");
        const glr::OpenedFile input = glr::openFileOfKind(AT_FDCWD, clash, O_RDONLY, glr::FileKinds::stream);
        EXPECT_GE(input.fd, 0) << "an output that waits refuses no input: it is refused itself";
        EXPECT_EQ(glr::runInputsKnown(), "cannot write the output file '" + clash + "': " + kIsInput);
        EXPECT_EQ(fileText(kept), "early\n");
        EXPECT_EQ(fileText(clash), "typed by the user\n");
        EXPECT_FALSE(uart.write("late\n", 5));
        EXPECT_EQ(uart.problem(), kIsInput);
        EXPECT_TRUE(log.write("late\n", 5));
        EXPECT_EQ(fileText(kept), "early\nlate\n");
        // An output written is no input.
        EXPECT_EQ(glr::openFileOfKind(AT_FDCWD, kept, O_RDONLY, glr::FileKinds::regular).reason,
                  "it is one of the run's outputs");
    });
}

// Past what waits in memory an output still waits (in a file of its own):
// an input known later keeps its file, and a file that is none gets every
// byte in order.
TEST_F(RunFiles, AnOutputPastTheMemoryItKeepsStillWaits) {
    const std::string clash = file("clash.txt", "typed by the user\n");
    const std::string kept = file("kept.txt", "an older run's line\n");
    const std::string line(999, 'x');
    EXPECT_IN_FRESH_PROCESS({
        glr::keepRunFiles();
        glr::HeldOutputFile refused(clash);
        glr::HeldOutputFile log(kept);
        std::string written;
        for (int i = 0; written.size() <= 2 * glr::kMostKeptBytes; ++i) {
            const std::string numbered = std::to_string(i) + line + "\n";
            ASSERT_TRUE(refused.write(numbered.data(), numbered.size()));
            ASSERT_TRUE(log.write(numbered.data(), numbered.size()));
            written += numbered;
        }
        EXPECT_EQ(fileText(clash), "typed by the user\n");
        glr::noteRunInputAt(clash);
        EXPECT_EQ(glr::runInputsKnown(), "cannot write the output file '" + clash + "': " + kIsInput);
        EXPECT_EQ(fileText(clash), "typed by the user\n");
        EXPECT_TRUE(fileText(kept) == written) << "the kept bytes reach the file whole and in order";
    });
}

// An output whose writer left before the inputs were known still waits, so
// an input known later keeps its file; a read of an output once written is
// refused, as what the file held is gone, and counted.
TEST_F(RunFiles, AnOutputLeftStillWaitsAndAWrittenOneIsNoLaterRead) {
    const std::string clash = file("clash.txt", "typed by the user\n");
    const std::string log = file("log.txt", "an older run's line\n");
    EXPECT_IN_FRESH_PROCESS({
        glr::keepRunFiles();
        {
            glr::HeldOutputFile closed(clash);
            EXPECT_TRUE(closed.write("early\n", 6));
        }
        glr::HeldOutputFile written(log);
        EXPECT_EQ(glr::admitRunRead(clash), "");
        EXPECT_EQ(glr::runInputsKnown(), "cannot write the output file '" + clash + "': " + kIsInput);
        EXPECT_EQ(fileText(clash), "typed by the user\n");
        EXPECT_EQ(glr::admitRunRead(log), "it is one of the run's outputs");
        EXPECT_EQ(glr::admitRunRead(clash), "");
        EXPECT_EQ(glr::runReadsRefused(), 1);
    });
}

// Only a file whose data the run destroyed is refused to a reader, for as
// long as the process lives: one the run created, or that was empty, is
// read as written.
TEST_F(RunFiles, OnlyAReadOfDestroyedDataIsRefused) {
    const std::string held = file("held.txt", "an older run's line\n");
    const std::string empty = file("empty.txt", "");
    const std::string created = folder_ + "/created.txt";
    EXPECT_IN_FRESH_PROCESS({
        glr::keepRunFiles();
        EXPECT_EQ(glr::runInputsKnown(), "");
        {
            glr::HeldOutputFile heldOutput(held);
            glr::HeldOutputFile emptyOutput(empty);
            glr::HeldOutputFile createdOutput(created);
            for (const std::string& path : {empty, created}) EXPECT_EQ(glr::admitRunRead(path), "") << path;
            EXPECT_EQ(glr::admitRunRead(held), "it is one of the run's outputs");
        }
        EXPECT_EQ(glr::admitRunRead(held), "it is one of the run's outputs") << "once its writer left too";
        EXPECT_EQ(glr::runReadsRefused(), 2);
    });
}

// A forced end before every input is known writes what waited to the files
// that held nothing, and leaves a file that held data as it was.
TEST_F(RunFiles, AnEarlyForcedEndWritesOnlyTheFilesThatHeldNothing) {
    const std::string held = file("held.txt", "an older run's line\n");
    const std::string created = folder_ + "/created.txt";
    EXPECT_IN_FRESH_PROCESS({
        glr::keepRunFiles();
        glr::HeldOutputFile heldOutput(held);
        glr::HeldOutputFile createdOutput(created);
        EXPECT_TRUE(heldOutput.write("early\n", 6));
        EXPECT_TRUE(createdOutput.write("early\n", 6));
        glr::settleWaitingOutputsNow();
        EXPECT_EQ(fileText(held), "an older run's line\n");
        EXPECT_EQ(fileText(created), "early\n");
    });
}

// Fails before the inputs are known, with `created` (a file the run
// creates) waiting, under a file size limit its write exceeds (and the
// lines on standard error do not).
[[noreturn]] void failWithAnOutputTooLarge(const std::string& created) {
    glr::keepRunFiles();
    glr::HeldOutputFile output(created);
    const std::string kept(64 * 1024, 'x');
    output.write(kept.data(), kept.size());
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    exitProcess(1);
}

// An end before the inputs are known settles a file the run created; a
// write refused then is said, its writer being gone.
TEST_F(RunFiles, AnEarlyEndSaysWhyAnOutputItSettlesCannotBeWritten) {
    startDeathTestsAfresh();
    EXPECT_EXIT(failWithAnOutputTooLarge(folder_ + "/created.txt"), ::testing::ExitedWithCode(1),
                "cannot write the output file '.*created.txt': File too large");
}

}  // namespace
