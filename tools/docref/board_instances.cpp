/*
 * Holds the board's instances and its notes on kinds as tables, filled by including .def files
 * under macros defined just for that, and looks entries up in them by linear search. The instance
 * table is built at the first call and unchanged afterwards, so a pointer from findInstance stays
 * valid until static objects are destroyed.
 */
#include "tools/docref/board_instances.h"

#include "tools/docref/uvo_dmac_rows.h"

namespace zrk::docref {
namespace {

struct BoardNote {
    const char* kind;
    const char* text;
};

constexpr BoardNote kBoardNotes[] = {
#define ZRK_REF_BOARD_NOTE(kind, text) {#kind, text},
#include "tools/docref/board_notes.def"
#undef ZRK_REF_BOARD_NOTE
};

}  // namespace

const std::vector<BoardInstance>& boardInstances() {
    static const std::vector<BoardInstance> instances = {
#define NONE kUnmapped
#define ZRK_REF_INSTANCE(path, kind, type0, type1, type2, type3) {path, #kind, {type0, type1, type2, type3}},
#include "tools/docref/board_instances.def"
#undef ZRK_REF_INSTANCE
#undef NONE
    };
    return instances;
}

const BoardInstance* findInstance(const std::string& path) {
    for (const BoardInstance& instance : boardInstances()) {
        if (path == instance.path) return &instance;
    }
    return nullptr;
}

const char* boardNoteOf(const std::string& kind) {
    for (const BoardNote& note : kBoardNotes) {
        if (kind == note.kind) return note.text;
    }
    return nullptr;
}

bool drives(const std::string& path, const std::string& output) {
    static const std::string kUvoChannelLine = "irq_channel[";
    if (path != "tqb2_uvo_dmac" || output.rfind(kUvoChannelLine, 0) != 0) return true;
    // The conversion stops at the closing bracket, so "irq_channel[3]" gives 3, which counts as
    // driven only when the controller has more than three channels. Text without a number after
    // the bracket makes stoul throw.
    return std::stoul(output.substr(kUvoChannelLine.size())) < uvoDmacBoardChannels();
}

}  // namespace zrk::docref
