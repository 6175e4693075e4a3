// Storage of a value made of named bit fields. A layout type derives from
// BitField<Layout, Storage> and names its fields through field() and setField().
#pragma once

#include <type_traits>

namespace loom {

template <typename Layout, typename Storage>
struct BitField {
    static_assert(std::is_unsigned_v<Storage>, "a bit field is stored in an unsigned integer");
    static constexpr unsigned kBits = sizeof(Storage) * 8;

    // A one-bit field reads and takes a bool, a wider field a number.
    template <unsigned Width>
    using FieldType = std::conditional_t<Width == 1, bool, Storage>;

    Storage value = 0;

    template <unsigned Lsb, unsigned Width>
    constexpr FieldType<Width> field() const {
        checkPosition<Lsb, Width>();
        return static_cast<FieldType<Width>>((value >> Lsb) & mask<Width>());
    }

    template <unsigned Lsb, unsigned Width>
    constexpr void setField(FieldType<Width> fieldValue) {
        checkPosition<Lsb, Width>();
        const Storage bits = static_cast<Storage>(fieldValue) & mask<Width>();
        value = static_cast<Storage>((value & ~(mask<Width>() << Lsb)) | (bits << Lsb));
    }

private:
    template <unsigned Lsb, unsigned Width>
    static constexpr void checkPosition() {
        static_assert(Width >= 1 && Lsb + Width <= kBits, "the field lies outside the storage");
    }

    template <unsigned Width>
    static constexpr Storage mask() {
        if constexpr (Width >= kBits) {
            return static_cast<Storage>(~Storage{0});
        } else {
            return static_cast<Storage>((Storage{1} << Width) - 1);
        }
    }
};

}  // namespace loom
