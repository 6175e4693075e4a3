// --save-checkpoint and --restore-checkpoint in a simulation under the
// export layer: a small tree of a RAM device and a probe whose checkpoint
// keeps a counter. A run that saves happens in a child process (SystemC
// elaborates once per process); this process then restores.
#include "rvx/framework/rvx_framework.h"
#include "rvx/framework/rvx_session.h"
#include "rvx/framework/rvx_xsm_base.h"

#include "debug/core/basic_component_factory.h"
#include "debug/core/factory_handle.h"
#include "debug/qedi/qedi_base_records.h"
#include "framework/component/component_with_ports.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"
#include "gen/rvx_simcontroller.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/memory/ram_device.h"
#include "rvx/rvx_layer.h"
#include "tests/framework/checkpoint/checkpoint_test_support.h"

#include <gtest/gtest.h>
#include <systemc>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// A debug interface whose checkpoint object keeps a small state.
class Probe : public quorix::CAInterface {
public:
    // `revision` may be null and is written before the name is looked at, so even an unknown name
    // sets it to 0. Only "ComponentTraceInterface1" reports 2; "loom.ComponentTrace" returns the
    // same registry with revision 0.
    quorix::CAInterface* findInterface(const char* name, uint32_t, uint32_t* revision) override {
        if (revision) *revision = std::strcmp(name, "ComponentTraceInterface1") == 0 ? 2 : 0;
        if (std::strcmp(name, "loom.ComponentTrace") == 0 ||
            std::strcmp(name, "ComponentTraceInterface1") == 0)
            return &registry;
        return std::strcmp(name, "CheckpointInterface0") == 0 ? &checkpoint : nullptr;
    }

    loom::ComponentTrace registry;
    checkpoint_test::StateCheckpoint checkpoint{this};
};

// The tree: the top passes its life cycle on to a RAM device of 64 KiB and
// lists the device's debug interface and the probe's.
class Tree : public loom::ComponentWithPorts {
public:
    // The RAM is created and joined to ramControl_ first, and the tree's own "$control" port is
    // published last, when each behaviour behind it is bound. A control call then enters through
    // control_, lands in one of the methods below, and leaves through ramControl_.
    explicit Tree(loom::SimulationEngine* engine) : loom::ComponentWithPorts("top") {
        loom::FactoryHandle factory(nms::new_RAMDevice_ComponentFactory());
        // Parameters travel as strings: 65536 gives offsets 0 to 0xFFFF.
        ram_ = dynamic_cast<nms::Component__RAMDevice*>(
            factory->instantiate("top:ram", engine, {{"size", "65536"}}));
        addChildComponent(ram_);
        ramControl_.connectTo(ram_->findPort("$control"));
        auto& c = control_.connector;
        loom::bindBehaviour<&Tree::configure>(c.configure, this);
        loom::bindBehaviour<&Tree::init>(c.init, this);
        loom::bindBehaviour<&Tree::interconnect>(c.interconnect, this);
        loom::bindBehaviour<&Tree::reset>(c.reset, this);
        loom::bindBehaviour<&Tree::populate>(c.populateQEDIMap, this);
        loom::bindBehaviour<&Tree::terminate>(c.terminate, this);
        publishSlavePort("$control", &control_);
    }
    // The destructor body runs before members and bases are destroyed, so ramControl_ still exists
    // when it lets go of the RAM's port.
    ~Tree() override { ramControl_.disconnectFrom(ram_->findPort("$control")); }

    // The RAM's bytes at `offset`, through its debug accessors.
    std::vector<uint64_t> read(uint64_t offset, uint32_t count) {
        // One 64-bit element holds one byte of RAM, so the vector gets its full size before its
        // pointer is handed over.
        std::vector<uint64_t> bytes(count);
        ram_->readRamContents(0, 0, offset, count, bytes.data(), false, kBytes);
        return bytes;
    }
    // The number of bytes written is the number of elements, so a vector of five changes five
    // bytes.
    void write(uint64_t offset, const std::vector<uint64_t>& bytes) {
        ram_->writeRamContents(0, 0, offset, static_cast<uint32_t>(bytes.size()), bytes.data(), false,
                               kBytes);
    }

    Probe probe;

private:
    void configure(const loom::Params& params) { ramControl_.connector.configure(params); }
    void init() { ramControl_.connector.init(); }
    void interconnect() { ramControl_.connector.interconnect(); }
    void reset(int level) { ramControl_.connector.reset(level); }
    // The RAM fills a local map under an empty prefix, and its first entry is stored again as
    // "top.ram", so the key does not depend on the name the RAM gives itself. Without an entry,
    // "top.ram" is left out. These keys return as folder names in the checkpoint directory.
    void populate(loom::InterfaceMap& map, const std::string& prefix) {
        loom::InterfaceMap own;
        ramControl_.connector.populateQEDIMap(own, "");
        if (!own.empty()) map[prefix + "top.ram"] = own.begin()->second;
        map[prefix + "top.probe"] = &probe;
    }
    void terminate() { ramControl_.connector.terminate(); }

    static inline const loom::QEDIMemoryAccessDescriptor kBytes{1, 1, 0};

    nms::Component__RAMDevice* ram_;
    loom::LOOMControlProtocol ramControl_;
    loom::LOOMControlProtocol control_;
};

// Set by TreeFactory whenever it builds a tree, so it points to the latest one. simulate()
// dereferences it inside the spawned process, not when spawning.
Tree* g_tree = nullptr;

class TreeFactory : public loom::BasicComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string&, loom::SimulationEngine* engine,
                                     const loom::Params&) override {
        return g_tree = new Tree(engine);
    }
};

class TopModule : public sc_core::sc_module, public rvx::rvx_xsm_base {
public:
    // sc_module has to be the first base: the name for rvx_xsm_base is read back from it, which
    // works only once it is constructed.
    explicit TopModule(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          rvx::rvx_xsm_base(std::string(sc_core::sc_module::name()), new TreeFactory) {}
    // Both bases have these hooks, and the SystemC kernel calls them through sc_module. Each
    // override passes the call on to the rvx side; the qualified name keeps it from calling itself
    // again.
    void before_end_of_elaboration() override { rvx::rvx_xsm_base::before_end_of_elaboration(); }
    void end_of_elaboration() override { rvx::rvx_module_base::end_of_elaboration(); }
    void start_of_simulation() override { rvx::rvx_xsm_base::start_of_simulation(); }
    void end_of_simulation() override { rvx::rvx_module_base::end_of_simulation(); }
};

// Each element stands for one byte, so values must stay at or below 0xFF.
const std::vector<uint64_t> kPattern{0xDE, 0xAD, 0xBE, 0xEF, 0x01};
// The five bytes fill 0x1230 to 0x1234, well inside the 64 KiB.
constexpr uint64_t kPatternAt = 0x1230;

class CheckpointRun : public ::testing::Test {
protected:
    // sc_start() is called without a duration, so the 2 us set in the session bound the run, which
    // puts `later` at its midpoint. Removing the directory first keeps leftovers from passing for
    // a fresh checkpoint.
    CheckpointRun() {
        rvx::rvx_initialize("ZRK_TQB2_Tessel_Z44_UVO", rvx::rvx_simcontroller::instance());
        rvx::rvx_get_session().run_time_seconds = 2e-6;
        fs::remove_all(directory);
    }
    ~CheckpointRun() override { fs::remove_all(directory); }

    // Runs the tree for 2 us; `first_step` runs in the run's first process
    // activation at time 0, `later` at 1 us.
    void simulate(const std::function<void(Tree&)>& first_step, const std::function<void(Tree&)>& later) {
        auto* module = new TopModule("ZRK_TQB2_Tessel_Z44_UVO");
        // The process has to be spawned after the module exists and before sc_start(). It captures
        // by reference, which holds because sc_start() returns before the two functions go out of
        // scope.
        sc_core::sc_spawn([&] {
            first_step(*g_tree);
            sc_core::wait(1, sc_core::SC_US);
            later(*g_tree);
        });
        sc_core::sc_start();
        delete module;
    }

    // The run that saves, in a child process that exits with the run's errors.
    void saveInChildProcess() {
        // The save setting is made inside the child, so this process's session keeps no save
        // directory and its SystemC kernel stays unused for the restoring run. Without std::exit
        // the statement would return, which fails a death test. The empty pattern accepts whatever
        // the child prints.
        EXPECT_EXIT(
            {
                rvx::rvx_get_session().save_checkpoint = directory.string();
                simulate([](Tree&) {},
                         [](Tree& tree) {
                             tree.write(kPatternAt, kPattern);
                             tree.probe.checkpoint.state.counter = 42;
                         });
                std::exit(rvx::rvx_get_error_count());
            },
            ::testing::ExitedWithCode(0), "");
    }

    // Initialised before the constructor body, which already uses it. The process id keeps test
    // processes running at the same time apart.
    const fs::path directory =
        fs::path(::testing::TempDir()) / ("rvx_checkpoint_run_" + std::to_string(getpid()));
};

TEST_F(CheckpointRun, TheRunsEndSavesAndTheNextRunRestoresBeforeItsFirstStep) {
    saveInChildProcess();
    // Stops here if the child left no files, since the restore below would then fail for a
    // different reason.
    ASSERT_TRUE(fs::exists(directory / "top.ram" / "data"));
    ASSERT_TRUE(fs::exists(directory / "top.probe" / "root"));

    rvx::rvx_get_session().restore_checkpoint = directory.string();
    // Filled at time 0 by the first step, before anything in this process writes the RAM or the
    // counter, so the pattern and 42 can only come from the checkpoint.
    std::vector<uint64_t> first_seen;
    uint32_t counter = 0;
    simulate(
        [&](Tree& tree) {
            first_seen = tree.read(kPatternAt, static_cast<uint32_t>(kPattern.size()));
            counter = tree.probe.checkpoint.state.counter;
        },
        [](Tree&) {});
    EXPECT_EQ(first_seen, kPattern);
    EXPECT_EQ(counter, 42u);
    EXPECT_EQ(rvx::rvx_get_error_count(), 0);
}

TEST_F(CheckpointRun, ARefusedRestoreEndsTheRunBeforeItStartsAndSavesNothing) {
    saveInChildProcess();
    // The RAM's folder stays, so exactly one object of the tree cannot be restored.
    fs::remove_all(directory / "top.probe");
    rvx::rvx_get_session().restore_checkpoint = directory.string();
    // Lies inside the fixture's directory, so the destructor would remove it too if a save did
    // happen.
    const fs::path save_directory = directory / "unsaved";
    rvx::rvx_get_session().save_checkpoint = save_directory.string();
    // Set only by `later`, at 1 us. Together with the time still being zero, it shows that the run
    // never advanced.
    bool stepped = false;
    ::testing::internal::CaptureStderr();
    simulate([](Tree&) {}, [&](Tree&) { stepped = true; });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(stepped);
    EXPECT_EQ(sc_core::sc_time_stamp(), sc_core::SC_ZERO_TIME);
    EXPECT_EQ(rvx::rvx_get_error_count(), 1);
    // Searched as a substring, so other output on stderr does not matter, but the object's name,
    // its path and the reason must match exactly.
    EXPECT_NE(errors.find("error: cannot restore the checkpoint object 'top.probe' from '" +
                          (directory / "top.probe").string() + "': its folder is missing\n"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(save_directory));
}

}  // namespace
