// The image add-on's functions with their descriptions, in the order of
// registration.
#include "opal/data/opal_instance_image.h"

namespace opal {
namespace r0main {

// Carries no comma or brace of its own, because what follows differs: image_loadFile continues
// with path, while image_getMetaInfoList closes the args object straight away.
#define ZRK_IMAGE_INST_ID R"("instId":{"type":"NumberU64","description":"Id of the instance."})"
// Two optional arguments with the comma between them but none at the end, so image_loadDataPull
// can add tag after them and the others can close the object. In these raw literals a closing
// parenthesis directly before a quote ends the text, so the full stop after "(with rawSpaceId)"
// has to stay.
#define ZRK_IMAGE_RAW_TARGET                                                                                    \
    R"("rawAddr":{"type":"NumberU64","optional":true,"description":"Load the bytes unchanged at this address )" \
    R"((with rawSpaceId)."},)"                                                                                  \
    R"("rawSpaceId":{"type":"NumberU64","optional":true,"description":"The memory space of a raw load (with )"  \
    R"(rawAddr). E_unknown_memory_space_id when only one of the two is given."})"

// The descriptions are plain text to the compiler, so they must be kept in step with the handlers
// by hand. The chunk size given for image_loadDataPull has to agree with kImageChunkBytes, which
// pullChunk asks for. Only a chunk shorter than that ends the reading: an image of 0x280000 bytes
// comes as two full chunks and one of 0x80000, while one of exactly 0x200000 needs a third, empty
// answer. The call with end true follows, and the image is loaded once that has been answered.
const OpalAddonFunction<OpalInstanceImage> OpalInstanceImage::kFunctions[5] = {
    {"image_loadFile", &OpalInstanceImage::image_loadFile,
     R"({"description":"Loads an image from a file. The file is read on the host that runs the simulation; )"
     R"(without rawAddr and rawSpaceId the target loads it by its format.",)"
     R"("args":{)" ZRK_IMAGE_INST_ID R"(,)"
     R"("path":{"type":"String","description":"Path of the file on the simulation host."},)" ZRK_IMAGE_RAW_TARGET
     R"(},)"
     R"("errors":["E_unknown_instance_id","E_unknown_image_format","E_image_format_error",)"
     R"("E_error_opening_file","E_io_error","E_unknown_memory_space_id."],)"
     R"("retval":{"type":"Null"}})"},
    {"image_loadData", &OpalInstanceImage::image_loadData,
     R"({"description":"Loads an image from a data buffer.",)"
     R"("args":{)"
     R"("data":{"type":"ByteArray","description":"The bytes of the image."},)" ZRK_IMAGE_INST_ID R"(,)"
     R"("path":{"type":"String","optional":true,"description":"Path hint kept in the meta information."},)" ZRK_IMAGE_RAW_TARGET
     R"(},)"
     R"("errors":["E_unknown_instance_id","E_unknown_image_format","E_image_format_error",)"
     R"("E_unsupported_argument_name"],)"
     R"("retval":{"type":"Null"}})"},
    {"image_getMetaInfoList", &OpalInstanceImage::image_getMetaInfoList,
     R"({"description":"Gets image filenames and other meta information as loaded by the client using )"
     R"(image_loadData(), or by the target instance using image_loadFile(), since the list of meta information )"
     R"(was last reset using image_clearMetaInfoList().",)"
     R"("args":{)" ZRK_IMAGE_INST_ID R"(},)"
     R"("errors":["E_unknown_instance_id."],)"
     R"("retval":{"type":"ImageMetaInfo[]","description":"The images in the order they were loaded."}})"},
    {"image_clearMetaInfoList", &OpalInstanceImage::image_clearMetaInfoList,
     R"({"description":"Clears the list of meta information for the loaded images in the target instance.",)"
     R"("args":{)" ZRK_IMAGE_INST_ID R"(},)"
     R"("errors":["E_unknown_instance_id."],)"
     R"("retval":{"type":"Null"}})"},
    {"image_loadDataPull", &OpalInstanceImage::image_loadDataPull,
     R"({"description":"Loads an image from a data buffer. The target pulls the bytes from the caller with )"
     R"(image_loadDataRead() in chunks of 0x100000 bytes, then calls it once with end true.",)"
     R"("args":{)" ZRK_IMAGE_INST_ID R"(,)"
     R"("path":{"type":"String","optional":true,"description":"Path hint kept in the meta information."},)" ZRK_IMAGE_RAW_TARGET
     R"(,)"
     R"("tag":{"type":"NumberU64","description":"The caller's tag of the image."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_image_format","E_image_format_error",)"
     R"("E_unsupported_argument_name","E_operation_interrupted."],)"
     R"("retval":{"type":"Null"}})"},
};

#undef ZRK_IMAGE_RAW_TARGET
#undef ZRK_IMAGE_INST_ID

}  // namespace r0main
}  // namespace opal
