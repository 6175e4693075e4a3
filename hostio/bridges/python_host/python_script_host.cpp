#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "hostio/bridges/python_host/chosen_interpreter.h"
#include "hostio/bridges/python_host/python_standard_streams.h"
#include "hostio/bridges/python_instance.h"
#include "hostio/bridges/python_script_host.h"
#include "runtime/interruption.h"
#include "runtime/output_file.h"
#include "runtime/run_files.h"
#include "runtime/text/shown_text.h"

namespace KPX {

namespace {

// Holds the interpreter lock with one thread state for its lifetime.
class EnteredInterpreter {
public:
    explicit EnteredInterpreter(PyThreadState* state) { PyEval_RestoreThread(state); }
    ~EnteredInterpreter() { PyEval_SaveThread(); }
    EnteredInterpreter(const EnteredInterpreter&) = delete;
    EnteredInterpreter& operator=(const EnteredInterpreter&) = delete;
};

// Makes the interpreter's symbols visible to the extension modules that
// scripts import, which expect to find them in the process: this module was
// opened without exporting its dependencies.
void exportInterpreterSymbols() {
    Dl_info info;
    if (dladdr(reinterpret_cast<const void*>(&Py_InitializeEx), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
}

// Whether the mode or flags of an "open" event's arguments read the file
// (alone or with writing).
bool opensForReading(PyObject* mode, PyObject* flags) {
    if (PyUnicode_Check(mode)) {
        const char* text = PyUnicode_AsUTF8(mode);
        return text != nullptr && std::strpbrk(text, "r+") != nullptr;
    }
    const long value = PyLong_Check(flags) ? PyLong_AsLong(flags) : -1;
    return value != -1 && (value & O_ACCMODE) != O_WRONLY;
}

// Refuses the open of `path`, the file `file`, for `reason`: a
// PermissionError that names the file, and, the first time for that file,
// one line on standard error, as the script may catch the error. Called
// with the interpreter lock held, which guards the files named.
void refuseRead(PyObject* path, const std::string& file, const std::string& reason) {
    // Kept past static destruction: a script's thread may still read then.
    static auto* const named = new std::set<std::pair<dev_t, ino_t>>;
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || named->insert({status.st_dev, status.st_ino}).second) {
        std::fprintf(stderr, "error: a script may not read %s: %s\n", glr::quoted(file).c_str(),
                     reason.c_str());
        std::fflush(stderr);
    }
    PyObject* error = PyObject_CallFunction(PyExc_PermissionError, "isO", EACCES, reason.c_str(), path);
    if (error != nullptr) PyErr_SetObject(PyExc_PermissionError, error);
    Py_XDECREF(error);
}

// The source of the module whose compiled form is `file` in a __pycache__
// folder (<folder>/__pycache__/<name>.<tag>.pyc comes from <folder>/<name>.py),
// else "". A module imported from its cache is read from there: its source
// is only looked at.
std::string sourceOfCached(const std::string& file) {
    const std::filesystem::path path(file);
    const std::filesystem::path cache = path.parent_path();
    if (path.extension() != ".pyc" || cache.filename() != "__pycache__") return "";
    const std::string name = path.filename().string();
    return (cache.parent_path() / (name.substr(0, name.find('.')) + ".py")).string();
}

// An audit hook: each file a script opens for reading, the modules it
// imports among them (a module read from its cache, its source), is one of
// the run's inputs, which no output may be. One that is an output already
// written is no longer what the user gave: its open is refused.
int admitFilesRead(const char* event, PyObject* arguments, void*) {
    if (std::strcmp(event, "open") != 0 || !PyTuple_Check(arguments) || PyTuple_GET_SIZE(arguments) < 3)
        return 0;
    PyObject* path = PyTuple_GET_ITEM(arguments, 0);
    PyObject* name = nullptr;
    std::string file;
    std::string refusal;
    if (!PyLong_Check(path) &&
        opensForReading(PyTuple_GET_ITEM(arguments, 1), PyTuple_GET_ITEM(arguments, 2)) &&
        PyUnicode_FSConverter(path, &name) != 0) {
        file = PyBytes_AS_STRING(name);
        refusal = glr::admitRunRead(file);
        const std::string source = sourceOfCached(file);
        if (refusal.empty() && !source.empty()) {
            file = source;
            refusal = glr::admitRunRead(file);
        }
    }
    Py_XDECREF(name);
    PyErr_Clear();
    if (refusal.empty()) return 0;
    refuseRead(path, file, refusal);
    return -1;
}

// Starts Python as Py_InitializeEx(0) does (no locale coercion, no UTF-8
// mode unless asked for by the program, without Python's signal handlers:
// the simulator keeps its own), with the program chosen above; a failure
// ends the process as Python's start does.
void startPython() {
    PyPreConfig preconfig;
    PyPreConfig_InitPythonConfig(&preconfig);
    preconfig.utf8_mode = 0;
    preconfig.coerce_c_locale = 0;
    preconfig.coerce_c_locale_warn = 0;
    PyStatus status = Py_PreInitialize(&preconfig);
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.install_signal_handlers = 0;
    config.parse_argv = 0;
    config.configure_c_stdio = 0;
    const ChosenInterpreter chosen = chooseInterpreter();
    if (!chosen.note.empty()) {
        std::fprintf(stderr, "warning: %s\n", chosen.note.c_str());
        std::fflush(stderr);
    }
    if (!PyStatus_Exception(status) && !chosen.program.empty())
        status = PyConfig_SetBytesString(&config, &config.program_name, chosen.program.c_str());
    if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) Py_ExitStatusException(status);
}

// Initialises Python for the record's first user and keeps its main thread
// state; returns with the interpreter lock free.
void acquireInterpreter(loom::PythonInstance& record) {
    if (record.users == 0) {
        // Before each start: ending Python drops its hooks.
        PySys_AddAuditHook(admitFilesRead, nullptr);
        startPython();
        record.mainThreadState = PyThreadState_Get();
        PyEval_SaveThread();
    }
    ++record.users;
}

// The users of the record whose interpreters threads still held at their
// script's end: each interpreter stays, and its user with it, so Python is
// never finalised under those threads.
int32_t g_keptInterpreters = 0;

// Called, with the interpreter lock held, as a user of the record leaves:
// `kept` when threads hold its interpreter, which stays; otherwise its
// interpreter is gone and the main thread state is current. The last user
// finalises Python (a later acquire initialises it again). Once the only
// users left are kept ones, the lock stays taken for good, so that their
// threads stay where they are while the process ends; otherwise it is given
// back.
void leaveInterpreter(loom::PythonInstance& record, bool kept) {
    if (kept)
        ++g_keptInterpreters;
    else
        --record.users;
    if (record.users == 0) {
        Py_Finalize();
        record.mainThreadState = nullptr;
    } else if (record.users != g_keptInterpreters) {
        PyEval_SaveThread();
    }
}

// Shows and clears the pending error through Python's own display, which
// (unlike PyErr_Print) never ends the process for a SystemExit.
void showPendingError() {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (type == nullptr) return;
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
    PyErr_Display(type, value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

// Imports the module `name` from the file `file` itself, whatever the search
// path holds, and enters it in sys.modules under its name. None, with no
// error pending, when the file does not import.
PyObject* importFromFile(const std::string& name, const std::string& file) {
    PyObject* util = PyImport_ImportModule("importlib.util");
    if (util == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    PyObject* location = PyUnicode_DecodeFSDefaultAndSize(file.data(), static_cast<Py_ssize_t>(file.size()));
    PyObject* spec = location != nullptr
                         ? PyObject_CallMethod(util, "spec_from_file_location", "sO", name.c_str(), location)
                         : nullptr;
    PyObject* module = spec != nullptr ? PyObject_CallMethod(util, "module_from_spec", "O", spec) : nullptr;
    PyObject* loader = module != nullptr ? PyObject_GetAttrString(spec, "loader") : nullptr;
    PyObject* modules = PySys_GetObject("modules");
    bool loaded =
        loader != nullptr && modules != nullptr && PyDict_SetItemString(modules, name.c_str(), module) == 0;
    if (loaded) {
        PyObject* done = PyObject_CallMethod(loader, "exec_module", "O", module);
        loaded = done != nullptr;
        Py_XDECREF(done);
        PyErr_Clear();
        if (!loaded) PyDict_DelItemString(modules, name.c_str());
    }
    PyErr_Clear();
    Py_XDECREF(loader);
    Py_XDECREF(spec);
    Py_XDECREF(location);
    Py_DECREF(util);
    if (loaded) return module;
    Py_XDECREF(module);
    return nullptr;
}

// Makes the calling thread the script's main thread for the threading
// module: the interpreter's thread state is that main thread, whichever of
// the program's threads carries it now, and Python's end waits for every
// thread but the main one.
void carryScriptMainThread() {
    static const char kCarry[] =
        "import sys\n"
        "threading = sys.modules.get('threading')\n"
        "if threading is not None and threading._main_thread._ident != threading.get_ident():\n"
        "    main = threading._main_thread\n"
        "    with threading._active_limbo_lock:\n"
        "        threading._active.pop(main._ident, None)\n"
        "        main._ident = threading.get_ident()\n"
        "        threading._active[main._ident] = main\n";
    PyObject* globals = PyDict_New();
    PyObject* done = globals != nullptr ? PyRun_String(kCarry, Py_file_input, globals, globals) : nullptr;
    if (done == nullptr) showPendingError();
    Py_XDECREF(done);
    Py_XDECREF(globals);
}

// How often the end of a script looks whether its threads have ended.
constexpr useconds_t kThreadCheckMicros = 20000;
// How many looks a thread that has left the threading module's list gets to
// finish ending (about 2 s).
constexpr int kEndingThreadChecks = 100;

// The names of the current interpreter's Python threads other than the
// calling one; with `daemons` false, only those that are no daemons.
std::vector<std::string> otherThreads(bool daemons) {
    std::vector<std::string> names;
    PyObject* threading = PyImport_ImportModule("threading");
    PyObject* current =
        threading != nullptr ? PyObject_CallMethod(threading, "current_thread", nullptr) : nullptr;
    PyObject* all = current != nullptr ? PyObject_CallMethod(threading, "enumerate", nullptr) : nullptr;
    for (Py_ssize_t i = 0; all != nullptr && PyList_Check(all) && i < PyList_GET_SIZE(all); ++i) {
        PyObject* thread = PyList_GET_ITEM(all, i);
        PyObject* daemon = thread != current ? PyObject_GetAttrString(thread, "daemon") : nullptr;
        PyObject* name = daemon != nullptr ? PyObject_GetAttrString(thread, "name") : nullptr;
        const char* text = name != nullptr ? PyUnicode_AsUTF8(name) : nullptr;
        if (text != nullptr && (daemons || PyObject_IsTrue(daemon) == 0)) names.emplace_back(text);
        Py_XDECREF(name);
        Py_XDECREF(daemon);
    }
    PyErr_Clear();
    Py_XDECREF(all);
    Py_XDECREF(current);
    Py_XDECREF(threading);
    return names;
}

// The thread states of the interpreter of `state` besides it: those of
// threads that have not ended, which ending the interpreter cannot take.
size_t otherThreadStates(PyThreadState* state) {
    size_t count = 0;
    for (PyThreadState* other = PyInterpreterState_ThreadHead(PyThreadState_GetInterpreter(state));
         other != nullptr; other = PyThreadState_Next(other))
        count += other != state ? 1 : 0;
    return count;
}

// Waits, as Python's own end does, for the script's threads that are no
// daemons, until they end or a stop is asked for from outside; a thread
// that has left the threading module's list but still holds its thread
// state is ending, and is given a moment to finish.
void waitForScriptThreads(PyThreadState* state) {
    int endingChecks = kEndingThreadChecks;
    while (!glr::interrupted()) {
        if (otherThreads(false).empty() &&
            (otherThreadStates(state) <= otherThreads(true).size() || endingChecks-- == 0))
            return;
        Py_BEGIN_ALLOW_THREADS;
        ::usleep(kThreadCheckMicros);
        Py_END_ALLOW_THREADS;
    }
}

// Runs the current interpreter's atexit handlers, as Python's own end does;
// they run once: the end of the interpreter finds none left.
void runExitHandlers() {
    PyObject* atexit = PyImport_ImportModule("atexit");
    PyObject* done = atexit != nullptr ? PyObject_CallMethod(atexit, "_run_exitfuncs", nullptr) : nullptr;
    if (done == nullptr) showPendingError();
    Py_XDECREF(done);
    Py_XDECREF(atexit);
}

// Flushes every file object of the current interpreter that is still open:
// the end of a sub-interpreter may drop what their buffers hold, and an
// interpreter that threads keep never ends. A flush that fails is shown as
// Python shows an exception it ignores.
void flushOpenFiles() {
    PyObject* gc = PyImport_ImportModule("gc");
    PyObject* io = gc != nullptr ? PyImport_ImportModule("io") : nullptr;
    PyObject* fileType = io != nullptr ? PyObject_GetAttrString(io, "IOBase") : nullptr;
    PyObject* objects = fileType != nullptr ? PyObject_CallMethod(gc, "get_objects", nullptr) : nullptr;
    for (Py_ssize_t i = 0; objects != nullptr && PyList_Check(objects) && i < PyList_GET_SIZE(objects); ++i) {
        PyObject* object = PyList_GET_ITEM(objects, i);
        PyObject* closed =
            PyObject_IsInstance(object, fileType) == 1 ? PyObject_GetAttrString(object, "closed") : nullptr;
        if (closed != nullptr && PyObject_IsTrue(closed) == 0) {
            PyObject* done = PyObject_CallMethod(object, "flush", nullptr);
            if (done == nullptr) PyErr_WriteUnraisable(object);
            Py_XDECREF(done);
        }
        PyErr_Clear();
        Py_XDECREF(closed);
    }
    PyErr_Clear();
    Py_XDECREF(objects);
    Py_XDECREF(fileType);
    Py_XDECREF(io);
    Py_XDECREF(gc);
}

// One line on standard error naming the threads left running.
void reportThreadsLeft(const std::string& file) {
    std::string names;
    for (const std::string& name : otherThreads(true))
        names += (names.empty() ? "" : ", ") + glr::quoted(name);
    std::fprintf(
        stderr,
        "warning: the script %s leaves threads running at its end (%s); they stay until the process ends\n",
        glr::quoted(file).c_str(), names.empty() ? "unnamed" : names.c_str());
}

// One line on standard error for a script whose end a stop cut short.
void reportEndCutShort(const std::string& file) {
    std::fprintf(stderr,
                 "warning: the script %s had not ended 1 s after the stop; it is left as it is until the "
                 "process ends\n",
                 glr::quoted(file).c_str());
}

// How long an end from another thread waits for a call into the script to
// return: the script is in use, and is left as it is, past it.
constexpr std::chrono::seconds kInUseWait{1};
constexpr std::chrono::milliseconds kStopCheck{100};

// Whether a thread's work is done, for a waiter that may give it up.
struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;

    void finish() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_all();
    }
    // Waits until the work is done (true), or until it has gone on for
    // kStallAfterStop since a stop from outside was first seen (false).
    bool waitBoundedByStop() {
        std::optional<std::chrono::steady_clock::time_point> stoppedSince;
        std::unique_lock<std::mutex> lock(mutex);
        while (!changed.wait_for(lock, kStopCheck, [this] { return done; })) {
            if (!glr::interrupted()) continue;
            const auto now = std::chrono::steady_clock::now();
            if (!stoppedSince) stoppedSince = now;
            if (now - *stoppedSince >= glr::kStallAfterStop) return false;
        }
        return true;
    }
};

class ScriptHost : public PythonScriptHost {
public:
    explicit ScriptHost(loom::PythonInstance& record) : record_(record) {}
    ~ScriptHost() override { end(); }

    bool load(const std::string& path, const std::string& moduleName,
              const std::string& failureText) override;
    bool ready() const override { return ready_; }
    bool hasModule() const override { return module_ != nullptr; }
    void callInt(const char* function, std::initializer_list<uint32_t> arguments, uint32_t* result) override;
    void callSignedInt(const char* function, uint32_t first, std::optional<int32_t> second,
                       int32_t* result) override;
    void callBytes(const char* function, const uint8_t* data, uint32_t length, uint8_t* destination) override;
    bool end() override;

private:
    // The script's own end, as Python ends a program: its threads waited
    // for, its atexit handlers run, its files flushed.
    void endScript();
    template <class MakeArguments, class Convert>
    void call(const char* function, MakeArguments makeArguments, Convert convert);
    // Whether a failed call of `function` is its first failure, which alone
    // prints the failure line (and shows its Python error); later ones are
    // counted.
    bool firstFailure(const char* function);
    // The failure line of `function` the first time; the pending Python
    // error, if any, shown with it or cleared.
    void reportFailure(const char* function);
    // One line for each function that failed again after its first.
    void sayHeldFailures();

    loom::PythonInstance& record_;
    PyThreadState* threadState_ = nullptr;
    PyObject* module_ = nullptr;
    bool ready_ = false;
    std::string file_;
    // Held by the thread in the script (its load, a call, its end), which
    // sets inScript_; an end from another thread waits for it a while.
    std::recursive_timed_mutex entry_;
    bool inScript_ = false;
    // Set once the end began: no call enters the script after it.
    bool ending_ = false;
    // By function, how often it failed after its first failure: a function
    // that fails at every call (a timer's, a register's read) would
    // otherwise flood the output. As many entries as functions the bridge
    // calls; held by failuresMutex_, which an end takes without entry_.
    std::mutex failuresMutex_;
    std::map<std::string, uint64_t> heldFailures_;
};

// Marks the host's script entered while it lives; the host's entry_ is held.
class InScript {
public:
    explicit InScript(bool& flag) : flag_(flag) { flag_ = true; }
    ~InScript() { flag_ = false; }
    InScript(const InScript&) = delete;
    InScript& operator=(const InScript&) = delete;

private:
    bool& flag_;
};

bool ScriptHost::load(const std::string& path, const std::string& moduleName,
                      const std::string& failureText) {
    const std::lock_guard<std::recursive_timed_mutex> entry(entry_);
    const InScript inScript(inScript_);
    const std::string file = path + "/" + moduleName + ".py";
    file_ = file;
    acquireInterpreter(record_);
    PyThreadState* main = record_.mainThreadState;
    PyEval_RestoreThread(main);
    threadState_ = Py_NewInterpreter();
    if (threadState_ == nullptr) {
        // The main thread state is current again.
        leaveInterpreter(record_, false);
        return true;
    }
    routeScriptStandardStreams();
    // The path goes in as data, never as source text; it serves the
    // script's own imports, while the script itself comes from the file
    // checked above, never from a same-named module earlier on the path.
    PyObject* directory = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
    PyObject* searchPath = PySys_GetObject("path");
    if (directory == nullptr || searchPath == nullptr || PyList_Append(searchPath, directory) != 0)
        PyErr_Clear();
    Py_XDECREF(directory);

    module_ = importFromFile(moduleName, file);
    if (module_ == nullptr) {
        PyEval_SaveThread();
        return true;
    }
    PyObject* init = PyObject_GetAttrString(module_, "init");
    if (init == nullptr || !PyCallable_Check(init)) {
        PyErr_Clear();
        Py_XDECREF(init);
        printScriptErrorLine(failureText);
        PyEval_SaveThread();
        return false;
    }
    PyObject* result = PyObject_CallObject(init, nullptr);
    if (result == nullptr) {
        printScriptFunctionFailure("init");
        showPendingError();
    }
    Py_XDECREF(result);
    Py_DECREF(init);
    ready_ = true;
    PyEval_SaveThread();
    return true;
}

bool ScriptHost::end() {
    std::unique_lock<std::recursive_timed_mutex> entry(entry_, std::defer_lock);
    // A script that another thread is in (a call that does not return), or
    // this one (an end from within a call), is left as it is.
    // First, whatever follows: an end cut short, or left while another
    // thread is in the script, still tells what the failures held back.
    sayHeldFailures();
    if (!entry.try_lock_for(kInUseWait) || inScript_) return false;
    if (threadState_ == nullptr) return true;
    // An end that began on this thread and ends the process on the way.
    if (ending_) return false;
    ending_ = true;
    // On a thread of its own, so that a stop ends the wait for a script's
    // end that waits for ever (an atexit handler, a flush to a reader that
    // takes nothing). The thread state goes with it and comes back.
    auto completion = std::make_shared<Completion>();
    try {
        std::thread([this, completion] {
            endScript();
            completion->finish();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the end runs here, as long as it takes.
        endScript();
        completion->finish();
    }
    if (!completion->waitBoundedByStop()) {
        reportEndCutShort(file_);
        return false;
    }
    PyEval_RestoreThread(threadState_);
    carryScriptMainThread();
    const bool kept = otherThreadStates(threadState_) > 0;
    if (kept) {
        // Ending the interpreter under them would end the process.
        reportThreadsLeft(file_);
    } else {
        Py_EndInterpreter(threadState_);
        // Py_EndInterpreter leaves no thread state current with the lock
        // still taken: the main thread state takes its place.
        PyThreadState_Swap(record_.mainThreadState);
    }
    threadState_ = nullptr;
    leaveInterpreter(record_, kept);
    return true;
}

void ScriptHost::endScript() {
    PyEval_RestoreThread(threadState_);
    carryScriptMainThread();
    Py_CLEAR(module_);
    ready_ = false;
    // The script ends whole whatever other scripts left running.
    waitForScriptThreads(threadState_);
    runExitHandlers();
    flushOpenFiles();
    PyEval_SaveThread();
}

template <class MakeArguments, class Convert>
void ScriptHost::call(const char* function, MakeArguments makeArguments, Convert convert) {
    const std::lock_guard<std::recursive_timed_mutex> entry(entry_);
    if (module_ == nullptr || ending_) {
        // Outside the interpreter: no Python error to show.
        if (firstFailure(function)) printScriptFunctionFailure(function);
        return;
    }
    const InScript inScript(inScript_);
    EnteredInterpreter entered(threadState_);
    PyObject* callable = PyObject_GetAttrString(module_, function);
    if (callable == nullptr || !PyCallable_Check(callable)) {
        PyErr_Clear();
        Py_XDECREF(callable);
        reportFailure(function);
        return;
    }
    PyObject* arguments = makeArguments();
    PyObject* result = arguments != nullptr ? PyObject_CallObject(callable, arguments) : nullptr;
    convert(result);
    if (PyErr_Occurred() != nullptr) reportFailure(function);
    Py_XDECREF(result);
    Py_XDECREF(arguments);
    Py_DECREF(callable);
}

bool ScriptHost::firstFailure(const char* function) {
    const std::lock_guard<std::mutex> lock(failuresMutex_);
    const auto [held, first] = heldFailures_.try_emplace(function, 0);
    if (!first) ++held->second;
    return first;
}

void ScriptHost::reportFailure(const char* function) {
    if (!firstFailure(function)) {
        PyErr_Clear();
        return;
    }
    printScriptFunctionFailure(function);
    showPendingError();
}

void ScriptHost::sayHeldFailures() {
    const std::lock_guard<std::mutex> lock(failuresMutex_);
    for (auto& [function, held] : heldFailures_) {
        if (held != 0)
            printScriptErrorLine("Python function " + function + ": " + std::to_string(held) +
                                 " more failures after the first (not shown)");
        held = 0;
    }
}

void ScriptHost::callInt(const char* function, std::initializer_list<uint32_t> arguments, uint32_t* result) {
    call(
        function,
        [&] {
            const uint32_t* values = arguments.begin();
            switch (arguments.size()) {
                case 0:
                    return PyTuple_New(0);
                case 1:
                    return Py_BuildValue("(k)", static_cast<unsigned long>(values[0]));
                default:
                    return Py_BuildValue("(kk)", static_cast<unsigned long>(values[0]),
                                         static_cast<unsigned long>(values[1]));
            }
        },
        [&](PyObject* value) {
            if (result == nullptr) return;
            const unsigned long converted = value != nullptr ? PyLong_AsUnsignedLong(value) : ~0ul;
            *result = converted == ~0ul && (value == nullptr || PyErr_Occurred() != nullptr)
                          ? 0xFFFFFFFFu
                          : static_cast<uint32_t>(converted);
        });
}

void ScriptHost::callSignedInt(const char* function, uint32_t first, std::optional<int32_t> second,
                               int32_t* result) {
    call(
        function,
        [&] {
            const auto unsignedFirst = static_cast<unsigned long>(first);
            return second ? Py_BuildValue("(kl)", unsignedFirst, static_cast<long>(*second))
                          : Py_BuildValue("(k)", unsignedFirst);
        },
        [&](PyObject* value) {
            if (result == nullptr) return;
            const long converted = value != nullptr ? PyLong_AsLong(value) : -1;
            *result = converted == -1 && (value == nullptr || PyErr_Occurred() != nullptr)
                          ? -1
                          : static_cast<int32_t>(static_cast<uint32_t>(converted));
        });
}

void ScriptHost::callBytes(const char* function, const uint8_t* data, uint32_t length, uint8_t* destination) {
    call(
        function,
        [&] {
            if (data == nullptr) return Py_BuildValue("(k)", static_cast<unsigned long>(length));
            PyObject* block = PyByteArray_FromStringAndSize(reinterpret_cast<const char*>(data), length);
            PyObject* tuple =
                block != nullptr ? Py_BuildValue("(Ok)", block, static_cast<unsigned long>(length)) : nullptr;
            Py_XDECREF(block);
            return tuple;
        },
        [&](PyObject* value) {
            if (destination == nullptr) return;
            std::memset(destination, 0, length);
            Py_buffer view;
            if (value == nullptr || PyObject_GetBuffer(value, &view, PyBUF_SIMPLE) != 0) return;
            const size_t copied = std::min<size_t>(static_cast<size_t>(view.len), length);
            if (copied > 0) std::memcpy(destination, view.buf, copied);
            PyBuffer_Release(&view);
        });
}

}  // namespace

}  // namespace KPX

extern "C" __attribute__((visibility("default"))) KPX::PythonScriptHost* zrkMakePythonScriptHost(
    loom::PythonInstance* record) {
    static_assert(std::is_same_v<decltype(&zrkMakePythonScriptHost), KPX::PythonScriptHostMaker>);
    KPX::exportInterpreterSymbols();
    return new KPX::ScriptHost(*record);
}

extern "C" __attribute__((visibility("default"))) const char* zrkPythonHostBuild() {
    static_assert(std::is_same_v<decltype(&zrkPythonHostBuild), KPX::PythonHostBuildGetter>);
    return KPX::kPythonHostBuild;
}
