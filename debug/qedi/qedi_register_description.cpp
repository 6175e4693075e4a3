/*
 * Builds the record of one register or field, turning its comma-separated value names into an
 * array of C strings. The constructor passes the list through splitValueNames, interns the pieces
 * and keeps only pointers to the interned texts.
 */
#include "debug/qedi/qedi_register_description.h"

namespace glr {

namespace {

std::vector<const char*> textsOfValueNames(std::string_view valueNames) {
    const std::vector<std::string> names = splitValueNames(valueNames);
    std::vector<const char*> texts;
    texts.reserve(names.size());
    // The pointer outlives both the temporary InternedName and the local `names`, because interned
    // texts are kept for the whole process; a pointer into `names` would dangle on return.
    for (const std::string& name : names) texts.push_back(loom::InternedName(name).str().c_str());
    return texts;
}

}  // namespace

std::vector<std::string> splitValueNames(std::string_view text) {
    std::vector<std::string> names;
    if (text.empty()) return names;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        // Without a further comma the count is larger than what is left, and substr cuts it at the
        // end. "Off,,On," gives "Off", "", "On" and "".
        names.emplace_back(text.substr(begin, comma - begin));
        if (comma == std::string_view::npos) return names;
        begin = comma + 1;
    }
}

QEDIRegisterDescription::QEDIRegisterDescription(QEDIRegisterReadAccess read, QEDIRegisterWriteAccess write,
                                                 uint32_t componentRegisterNumber,
                                                 loom::InternedName groupName,
                                                 const std::string& registerName,
                                                 const std::string& description, uint32_t index,
                                                 std::string_view valueNames)
    : read(read),
      write(write),
      componentRegisterNumber(componentRegisterNumber),
      groupName(groupName),
      registerName(registerName),
      description(description),
      index(index),
      valueNameTexts(textsOfValueNames(valueNames)) {}

}  // namespace glr
