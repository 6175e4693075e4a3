#pragma once
// Names taken while a registration waits for the answer that decides it: a
// reservation gives its name back when the last copy of it goes, on
// whichever path the registration ends (answered, refused, thrown, or its
// continuation dropped unrun), and does nothing once the names are gone.

#include <memory>
#include <set>
#include <string>

namespace opal {
namespace r0main {

class OpalReservedNames {
public:
    class Reservation {
    public:
        Reservation(const std::shared_ptr<std::set<std::string>>& names, std::string name)
            : names_(names), name_(std::move(name)) {
            names->insert(name_);
        }
        ~Reservation() {
            if (const auto names = names_.lock()) names->erase(name_);
        }
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

    private:
        std::weak_ptr<std::set<std::string>> names_;
        std::string name_;
    };

    bool holds(const std::string& name) const { return names_->count(name) != 0; }
    // Shared, so that a continuation holding it may be copied.
    std::shared_ptr<Reservation> reserve(const std::string& name) {
        return std::make_shared<Reservation>(names_, name);
    }

private:
    std::shared_ptr<std::set<std::string>> names_ = std::make_shared<std::set<std::string>>();
};

}  // namespace r0main
}  // namespace opal
