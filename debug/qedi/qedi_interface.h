// The debug interface of hand-written components, which build their register
// map one call at a time: open a group with the two functions that read and
// write its registers, then add registers and fields. Every register access
// of a debugger reaches those functions with the component's own register
// number, never the id the debugger sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_register_description.h"
#include "framework/sched/simulation_engine.h"

namespace glr {

class QEDIInterface : public loom::QEDIBase {
public:
    QEDIInterface(const std::string& instanceName, loom::SimulationContext* context);

    // The base's default accessors, serving string registers and fields:
    // each finds the description whose index is `registerNumber` and calls
    // its access function with the component's register number. A number
    // beyond the last description answers 0 and calls nothing.
    AccessFuncResult RegisterRead(uint32_t registerNumber, uint8_t* outBytes, bool doSideEffects) override;
    // The read access gets a buffer of kStringRegisterBufferSize bytes; its
    // last byte is set to 0 before the text is taken.
    AccessFuncResult RegisterReadString(uint32_t registerNumber, std::string& out,
                                        bool doSideEffects) override;
    AccessFuncResult RegisterWrite(uint32_t registerNumber, const uint8_t* inBytes,
                                   bool doSideEffects) override;
    AccessFuncResult RegisterWriteString(uint32_t registerNumber, const std::string& in,
                                         bool doSideEffects) override;

    // The access functions of registers added before any other pair is
    // given. These do nothing and answer 0; a derived interface that relies
    // on them overrides them.
    virtual AccessFuncResult registerReadAccess(uint32_t componentRegisterNumber, uint8_t* outBytes,
                                                bool doSideEffects);
    virtual AccessFuncResult registerWriteAccess(uint32_t componentRegisterNumber, const uint8_t* inBytes,
                                                 bool doSideEffects);

    // The group and access functions of the registers added next; an empty
    // binding keeps the current function. `groupFlag` becomes the properties
    // flag of groups those registers create.
    void beginRegisterGroup(const char* groupName, QEDIRegisterReadAccess read, QEDIRegisterWriteAccess write,
                            uint8_t groupFlag);
    void setRegisterAccessors(const std::string& groupName, QEDIRegisterReadAccess read,
                              QEDIRegisterWriteAccess write, uint8_t groupFlag);

    // Registers of the current group. Each answers its register id.
    uint32_t addRegister(const std::string& name, uint32_t componentRegisterNumber, uint32_t bitWidth,
                         const std::string& description, uint32_t accessMode, uint8_t tableFlag,
                         uint32_t display, int32_t dwarfIndex);
    uint32_t addRegisterWithDwarfIndex(const std::string& name, uint32_t componentRegisterNumber,
                                       uint32_t bitWidth, const std::string& description, uint32_t accessMode,
                                       int32_t dwarfIndex, uint8_t tableFlag, uint32_t display);
    uint32_t addFloatRegister(const std::string& name, uint32_t componentRegisterNumber, uint32_t bitWidth,
                              const std::string& description, uint32_t accessMode, uint8_t tableFlag);
    // The two orders of a string register's arguments; the argument named
    // `ignored` has no effect.
    uint32_t addStringRegister(const std::string& name, uint32_t componentRegisterNumber, uint32_t bitWidth,
                               const std::string& description, uint32_t accessMode, uint8_t tableFlag,
                               int32_t ignored);
    uint32_t addStringRegister(const std::string& name, uint32_t componentRegisterNumber, uint32_t bitWidth,
                               const std::string& description, const char* ignored, uint32_t accessMode,
                               uint8_t tableFlag);
    // `valueNames` is comma-separated, e.g. "Open,Exclusive".
    uint32_t addSymbolicRegister(const std::string& name, uint32_t componentRegisterNumber, uint32_t bitWidth,
                                 const std::string& description, const std::string& valueNames,
                                 uint32_t accessMode, uint8_t tableFlag, int32_t dwarfIndex);

    // Fields of the register added last, read and written through its access
    // functions. Each answers its register id; std::logic_error before any
    // register.
    uint32_t addField(const std::string& name, uint32_t lsbOffset, uint32_t bitWidth,
                      const std::string& description, uint8_t tableFlag, uint32_t display);
    uint32_t addRegisterField(const std::string& name, uint32_t lsbOffset, uint32_t bitWidth,
                              const std::string& description, const std::string& valueNames,
                              uint8_t tableFlag);

    // Room for `count` more registers and fields, for an interface that adds
    // a table of known length: its lists keep no spare room.
    void reserveRegisters(std::size_t count);

    // The name of the register or field with this id; empty beyond the last.
    std::string registerName(uint32_t index) const;

    // Fills a string register's read buffer of kStringRegisterBufferSize
    // bytes: at most 255 characters of `text` and a terminator.
    static void copyStringRegisterText(std::string_view text, uint8_t* buffer);

protected:
    std::vector<std::unique_ptr<QEDIRegisterDescription>> registerDescriptions;
    // Kept as the descriptions keep it: each register added to the group
    // shares it.
    loom::InternedName currentGroup;
    QEDIRegisterDescription* currentRegister = nullptr;
    QEDIRegisterReadAccess currentRead;
    QEDIRegisterWriteAccess currentWrite;
    uint8_t currentGroupFlag = 0;

private:
    // How a register shows to the debugger beyond its name, width and mode.
    struct RegisterShape {
        uint32_t display;
        int32_t dwarfIndex;
        const char* stringText;
        std::string_view valueNames;
        // Read and written through the pointer access, else through the
        // default accessors (string registers).
        bool pointerAccess;
    };

    uint32_t addDescribedRegister(const std::string& name, uint32_t componentRegisterNumber,
                                  uint32_t bitWidth, const std::string& description, uint32_t accessMode,
                                  uint8_t tableFlag, const RegisterShape& shape);
    uint32_t addDescribedField(const std::string& name, uint32_t lsbOffset, uint32_t bitWidth,
                               const std::string& description, uint8_t tableFlag, uint32_t display,
                               std::string_view valueNames);
    QEDIRegisterDescription& appendDescription(QEDIRegisterReadAccess read, QEDIRegisterWriteAccess write,
                                               uint32_t componentRegisterNumber, const std::string& name,
                                               const std::string& description, std::string_view valueNames);
    const QEDIRegisterDescription* descriptionAt(uint32_t index) const;
};

}  // namespace glr
