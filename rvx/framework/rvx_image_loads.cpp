/*
 * Turns the text of a --load option into an instance and a file, then loads each image through the
 * debug interface found for that instance. Parsing reports a mistake by throwing rvx_usage_error,
 * while loading works on the built tree and ends the process at the first image that fails, so
 * later ones are not tried.
 */
#include "rvx/framework/rvx_image_loads.h"

#include "debug/core/qedi.h"
#include "runtime/process_exit.h"
#include "rvx/framework/rvx_framework.h"
#include "rvx/framework/rvx_options.h"

#include <cctype>
#include <iostream>
#include <stdexcept>

namespace rvx {

namespace {

// A dotted path of identifiers, each of letters, digits and '_' (array
// elements as "name[3]").
bool is_instance_path(const std::string& text) {
    // Refusing a dot at the end here lets the loop look at text[i + 1] after a dot. "cpu0.l1[3]"
    // passes, "a..b" fails in the loop.
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool dot_ok = c == '.' && text[i + 1] != '.';
        if (!std::isalnum(c) && c != '_' && c != '[' && c != ']' && !dot_ok) return false;
    }
    return true;
}

quorix::QEDI* debug_interface(const loom::InterfaceMap& map, const std::string& key) {
    const auto found = map.find(key);
    if (found == map.end() || found->second == nullptr) return nullptr;
    // Through the registry: the interface may come from another copy of the classes.
    return static_cast<quorix::QEDI*>(found->second->findInterface("quorix.QEDI2", 0, nullptr));
}

void load_image(const rvx_image_load& load, const loom::InterfaceMap& map, const std::string& top_name) {
    quorix::QEDI* iface = debug_interface(map, top_name + "." + load.instance);
    if (iface == nullptr) throw std::runtime_error("--load: no instance " + quoted(load.instance));
    // The count before the load is the baseline for telling whether the instance reported an error
    // of its own.
    const int errors_before = rvx_get_error_count();
    const quorix::QEDIReturn_t result =
        iface->QEDIExecLoadApplication(load.file.c_str(), true, false, nullptr);
    if (result == quorix::QEDI_RET_NOT_SUPPORTED)
        throw std::runtime_error("--load: instance " + quoted(load.instance) + " loads no images");
    // The instance's own error line says why.
    if (rvx_get_error_count() != errors_before) exitProcess(1);
    // Reached only when no error was reported, so this message is the only explanation the user
    // gets.
    if (result != quorix::QEDI_RET_OK)
        throw std::runtime_error("--load: " + quoted(load.file) + " was not loaded into " +
                                 quoted(load.instance));
}

}  // namespace

rvx_image_load parse_image_load(const std::string& text) {
    const size_t equals = text.find('=');
    rvx_image_load load{kDefaultLoadInstance, text};
    // "cpu1=app.elf" gives instance cpu1 and file app.elf. In "out/a=b.elf" the slash rules out an
    // instance path, so the whole text stays the file for the default instance.
    if (equals != std::string::npos && is_instance_path(text.substr(0, equals))) {
        load.instance = text.substr(0, equals);
        load.file = text.substr(equals + 1);
    }
    // "=app.elf" needs its own test, because its empty instance is rejected above and the file
    // still holds the whole text.
    if (equals == 0 || load.file.empty())
        throw rvx_usage_error("invalid --load value " + quoted(text) + ": expected [INSTANCE=]FILE");
    return load;
}

void load_images(const std::vector<rvx_image_load>& loads, const loom::InterfaceMap& map,
                 const std::string& top_name) {
    try {
        for (const rvx_image_load& load : loads) load_image(load, map, top_name);
    } catch (const std::runtime_error& e) {
        std::cout.flush();
        std::cerr << "error: " << e.what() << std::endl;
        exitProcess(1);
    }
}

}  // namespace rvx
