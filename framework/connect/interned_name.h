// Names kept once per process. Ports and connectors carry names that repeat
// across every instance of a component type (a board has tens of thousands
// of connectors and a few hundred distinct names), so each one holds a
// pointer to the single shared copy. Shared copies live until the process
// ends.
#pragma once

#include <string>

namespace loom {

class InternedName {
public:
    InternedName();
    explicit InternedName(const std::string& text);

    // The shared copy: the same object for equal texts, valid for the
    // lifetime of the process.
    const std::string& str() const { return *text_; }

private:
    const std::string* text_;
};

}  // namespace loom
