/*
 * Erases the first binding equal to the given one, keeping later duplicates; false means none
 * matched.
 */
#include "framework/connect/behaviour_list.h"

#include <algorithm>

namespace loom {

bool removeFirstEqual(BindingList& list, const Binding& binding) {
    auto found = std::find(list.begin(), list.end(), binding);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

}  // namespace loom
