/*
 * Turns the command line into an rvx_options value by looking up each argument in one table, whose
 * entries carry a small function that checks the value and stores it. Mistakes are thrown as
 * rvx_usage_error from wherever they are found, and the outermost parser drops them when help was
 * asked for. Rules that involve several options are checked after the last argument, so the order
 * of those options does not matter. The run time gets a second check against the simulation's
 * tick, which parsing does not know.
 */
#include "rvx/framework/rvx_options.h"

#include "rvx/framework/rvx_checkpoint_driver.h"
#include "rvx/framework/rvx_config_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace rvx {

namespace {

using handler_t = void (*)(rvx_options&, const std::string& value);

// One row of the option table. The handler is a plain function pointer, so the lambdas in the
// table must not capture anything and work only on the options passed to them.
struct option_spec {
    const char* long_name;
    const char* short_name;  // null when there is none
    bool takes_value;
    // Only for options that take a value: whether it may be left out. Such a
    // value may also be the next argument when that one is no option.
    bool value_optional;
    handler_t apply;
};

double parse_seconds(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // strtod stops at the first character it cannot use, so "1.5s" leaves `end` at the 's' and is
    // refused. An empty text would leave `end` at the terminator with value 0, hence its own test.
    // "inf" and "nan" do parse and are caught by isfinite, "1e999" by ERANGE.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < 0)
        throw rvx_usage_error("invalid --run-time value " + quoted(text) +
                              ": expected a non-negative number of seconds");
    return value;
}

// A name without a slash is a file of the working folder, as for any other
// file option, not a library that the loader would search for.
std::string checked_library_path(const std::string& text) {
    if (text.empty()) throw rvx_usage_error("invalid --trace-plugin value '': expected a library file");
    // "libt.so" becomes "./libt.so", while "plugins/libt.so" and absolute paths stay as they are.
    return text.find('/') == std::string::npos ? "./" + text : text;
}

// The Opal debug server's port; an empty value is its default.
uint16_t parse_debug_port(const std::string& text) {
    constexpr uint16_t kDefaultDebugPort = 7100;
    if (text.empty()) return kDefaultDebugPort;
    // The limit of five digits keeps std::stoul from overflowing and throwing an exception of
    // another type. "99999" passes this test and is refused by the comparison with 65535; "-1" and
    // "+80" fail here because of their sign.
    const bool digits = text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoul(text) > 65535)
        throw rvx_usage_error("invalid --debug-server port " + quoted(text) +
                              ": expected a number from 0 to 65535");
    return static_cast<uint16_t>(std::stoul(text));
}

std::string checked_debug_address(const std::string& text) {
    if (text.empty()) throw rvx_usage_error("invalid --debug-listen address '': expected an IP address");
    return text;
}

// Options that only shape the debug server need it.
void check_debug_server_options(const rvx_options& options) {
    // This asks whether a port was given, not whether it is nonzero, so --debug-server=0 counts as
    // a requested server.
    if (options.debug_port) return;
    if (options.debug_address) throw rvx_usage_error("option '--debug-listen' needs --debug-server");
    if (options.debug_start_stopped)
        throw rvx_usage_error("option '--debug-start-stopped' needs --debug-server");
}

listing_format parse_listing_format(const std::string& text) {
    // An empty text is what a bare --list-parameters delivers, so it selects the text format;
    // listing_format::none is left to mean that no listing was asked for.
    if (text.empty() || text == "text") return listing_format::text;
    if (text == "json") return listing_format::json;
    throw rvx_usage_error("invalid --list-parameters format " + quoted(text) + ": expected text or json");
}

// Shared by the option table and asks_for_help, so that both recognise the same spellings.
constexpr const char* kHelpLong = "--help";
constexpr const char* kHelpShort = "-h";

// A new option needs a row here and its lines in options_help, which is written by hand and not
// derived from this table.
const option_spec kOptions[] = {
    {kHelpLong, kHelpShort, false, false, [](rvx_options& o, const std::string&) { o.help = true; }},
    {"--set", "-s", true, false,
     [](rvx_options& o, const std::string& v) { o.settings.push_back(split_setting(v)); }},
    {"--config", nullptr, true, false,
     [](rvx_options& o, const std::string& v) {
         // The file is read as soon as its option is met, so its settings take their place among
         // those of --set. As the later setting of a path wins, a --set after --config overrides
         // the file, and one before it is overridden.
         for (auto& setting : read_config_file(v)) o.settings.push_back(std::move(setting));
     }},
    {"--list-components", nullptr, false, false,
     [](rvx_options& o, const std::string&) { o.list_components = true; }},
    {"--list-parameters", nullptr, true, true,
     [](rvx_options& o, const std::string& v) { o.list_parameters = parse_listing_format(v); }},
    {"--run-time", nullptr, true, false,
     [](rvx_options& o, const std::string& v) { o.run_time_seconds = parse_seconds(v); }},
    {"--statistics", nullptr, false, false, [](rvx_options& o, const std::string&) { o.statistics = true; }},
    {"--trace-plugin", nullptr, true, false,
     [](rvx_options& o, const std::string& v) { o.trace_plugins.push_back(checked_library_path(v)); }},
    {"--debug-server", nullptr, true, true,
     [](rvx_options& o, const std::string& v) { o.debug_port = parse_debug_port(v); }},
    {"--debug-listen", nullptr, true, false,
     [](rvx_options& o, const std::string& v) { o.debug_address = checked_debug_address(v); }},
    {"--debug-start-stopped", nullptr, false, false,
     [](rvx_options& o, const std::string&) { o.debug_start_stopped = true; }},
    {"--load", nullptr, true, false,
     [](rvx_options& o, const std::string& v) { o.loads.push_back(parse_image_load(v)); }},
    {"--save-checkpoint", nullptr, true, false,
     [](rvx_options& o, const std::string& v) { o.save_checkpoint = checked_save_directory(v); }},
    {"--restore-checkpoint", nullptr, true, false,
     [](rvx_options& o, const std::string& v) { o.restore_checkpoint = checked_restore_directory(v); }},
};

// The option that `argument` names, and whether it carries "=value".
const option_spec* find_option(const std::string& argument, std::string& attached, bool& has_attached) {
    // Only the first '=' separates name and value, so "--set=cpu0.size=4" gives the name "--set"
    // and the value "cpu0.size=4". Without any '=', substr takes the whole argument as the name.
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    has_attached = equals != std::string::npos;
    attached = has_attached ? argument.substr(equals + 1) : std::string();
    for (const option_spec& spec : kOptions) {
        if (name == spec.long_name || (spec.short_name && name == spec.short_name)) return &spec;
    }
    return nullptr;
}

rvx_options parse_arguments(int argc, char** argv) {
    rvx_options options;
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty argument, which matches no option and is reported as
        // unknown.
        const std::string argument = argv[i] ? argv[i] : "";
        std::string value;
        bool has_attached = false;
        const option_spec* spec = find_option(argument, value, has_attached);
        if (!spec) throw rvx_usage_error("unknown option " + quoted(argument) + " (see --help)");
        if (!spec->takes_value && has_attached)
            throw rvx_usage_error("option '" + std::string(spec->long_name) + "' takes no value");
        // A leading '-' marks the next argument as an option, which matters only where the value
        // may be left out. "--debug-server 7200" takes the port, "--debug-server --statistics"
        // leaves the value empty. A required value is taken whatever it starts with: "--run-time
        // -1" hands "-1" to parse_seconds, which refuses it.
        const bool next_is_value = i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '-';
        if (spec->takes_value && !has_attached && (!spec->value_optional || next_is_value)) {
            if (i + 1 >= argc || !argv[i + 1])
                throw rvx_usage_error("option " + quoted(argument) + " requires an argument");
            // Advancing `i` consumes the value, so that the loop does not read it again as an
            // option.
            value = argv[++i];
        }
        spec->apply(options, value);
    }
    // Must follow the loop, since --debug-listen may stand before --debug-server.
    check_debug_server_options(options);
    return options;
}

}  // namespace

// Compares whole arguments without parsing them, so it also works on a line that parse_arguments
// has rejected. "--help=x" does not count.
bool asks_for_help(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && (std::strcmp(argv[i], kHelpLong) == 0 || std::strcmp(argv[i], kHelpShort) == 0))
            return true;
    }
    return false;
}

rvx_setting split_setting(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw rvx_usage_error("invalid setting " + quoted(text) + ": expected PATH=VALUE");
    // Later '=' characters belong to the value: "a.b=c=d" gives path "a.b" and value "c=d". An
    // empty value, as in "a.b=", is accepted here and left to the check against the parameter's
    // type.
    return {text.substr(0, equals), text.substr(equals + 1), ""};
}

double checked_run_time(double seconds, double tick_seconds) {
    // SystemC rounds a time to the nearest tick and holds it as a signed 64-bit count.
    const double ticks = std::floor(seconds / tick_seconds + 0.5);
    // 2^63 is exact as a double, whereas the largest signed 64-bit count, one less, is not.
    // Comparing with >= against this value therefore refuses every count that does not fit.
    constexpr double kTickLimit = 0x1p63;
    std::ostringstream text;
    text << "invalid --run-time value " << seconds << ": ";
    if (ticks >= kTickLimit) {
        text << "more than the largest simulated time, " << kTickLimit * tick_seconds << " s";
        throw rvx_usage_error(text.str());
    }
    // Zero itself is allowed; only a positive time that would silently become zero is refused.
    if (seconds > 0 && ticks < 1) {
        text << "rounds to zero at the simulation's time resolution of " << tick_seconds << " s";
        throw rvx_usage_error(text.str());
    }
    return seconds;
}

rvx_options parse_options(int argc, char** argv) {
    try {
        return parse_arguments(argc, argv);
    } catch (const rvx_usage_error&) {
        // A mistake elsewhere must not keep the user from the help: "--bogus --help" ends up here
        // and returns fresh options with just help set, dropping what was parsed before the error.
        if (!asks_for_help(argc, argv)) throw;
    }
    rvx_options help_only;
    help_only.help = true;
    return help_only;
}

const char* options_help() {
    // Static, because the returned pointer refers to this string's buffer and must stay valid
    // after the call. It is a std::string and not a literal because the line limit is inserted
    // from the constant.
    static const std::string text =
        "-h, --help                   Print this help and exit\n"
        "-s, --set PATH=VALUE         Set a parameter by instance path (repeatable)\n"
        "    --config FILE            Read PATH=VALUE lines ('#' comments, blank lines,\n"
        "                             at most " +
        std::to_string(kConfigLineLimit / 1024) +
        " KiB a line)\n"
        "    --list-components        List the instance tree with each component's type and exit\n"
        "    --list-parameters[=json] List every parameter: path, type, default, range,\n"
        "                             description, as text or JSON, and exit\n"
        "    --run-time SECONDS       Stop after this much simulated time\n"
        "    --statistics             At exit print host time, simulated time and their ratio\n"
        "    --trace-plugin FILE      Load a trace plug-in library (repeatable); a FILE\n"
        "                             without '/' is taken from the working folder\n"
        "    --debug-server[=PORT]    Start the Opal debug server on PORT (default 7100;\n"
        "                             0 picks a free one); it prints where it listens\n"
        "    --debug-listen ADDRESS   Listen on ADDRESS instead of 127.0.0.1 (no\n"
        "                             authentication: any host that reaches it may connect)\n"
        "    --debug-start-stopped    Hold the simulation at time 0 until a debugger runs it\n"
        "    --load [INSTANCE=]FILE   Load an ELF image into INSTANCE (default cpu0) before\n"
        "                             the run (repeatable)\n"
        "    --save-checkpoint DIR    When the run ends, save a checkpoint into DIR (made\n"
        "                             when missing; an existing DIR must be empty)\n"
        "    --restore-checkpoint DIR After reset, restore the checkpoint saved in DIR\n";
    return text.c_str();
}

}  // namespace rvx
