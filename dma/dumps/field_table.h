// The field table of a register type: its printed name and its fields in
// ascending bit order. The dump prints it; the register bank takes the read
// mask from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ns_uvo_dmac {

// How the dump writes a field: directly, or through printBoolField (one bit)
// or printUnsignedField (wider); the text is the same.
enum class FieldPrint : std::uint8_t { Direct, Printer };

struct RegisterField {
    const char* name;
    std::uint8_t lsb;
    std::uint8_t width;
    FieldPrint print;

    constexpr std::uint32_t mask() const {
        return (width >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << width) - 1) << lsb;
    }
    constexpr std::uint32_t valueIn(std::uint32_t registerValue) const {
        return (registerValue & mask()) >> lsb;
    }
};

class FieldTable {
public:
    template <std::size_t N>
    constexpr FieldTable(const char* printedName, const RegisterField (&fields)[N])
        : printedName_(printedName), fields_(fields), count_(N) {}

    constexpr const char* printedName() const { return printedName_; }
    constexpr const RegisterField* begin() const { return fields_; }
    constexpr const RegisterField* end() const { return fields_ + count_; }
    constexpr std::size_t size() const { return count_; }

    // The union of the fields: the bits that the register's masked read keeps.
    constexpr std::uint32_t readMask() const {
        std::uint32_t mask = 0;
        for (const RegisterField& field : *this) mask |= field.mask();
        return mask;
    }

private:
    const char* printedName_;
    const RegisterField* fields_;
    std::size_t count_;
};

}  // namespace ns_uvo_dmac
