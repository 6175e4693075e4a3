// A generated composite's own parameter records as the rows the composite
// scheme stores them by (texts; booleans in one bit; integers in 32 bits,
// the one named as signed read back sign-extended) and the order of its
// debug accessors, which is the records' own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "framework/composite/composite_table.h"
#include "framework/generated/parameter_row.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

constexpr loom::CompositeParameterKind storedKind(const loom::ParameterRow& row) {
    if (row.dataType == quorix::QEDI_PARAM_BOOL) return loom::CompositeParameterKind::kBool;
    if (row.dataType == quorix::QEDI_PARAM_STRING) return loom::CompositeParameterKind::kText;
    return loom::CompositeParameterKind::kInt;
}

constexpr loom::CompositeParameterRow storedRow(const loom::ParameterRow& row, bool isSigned) {
    const loom::CompositeParameterKind kind = storedKind(row);
    return {row.name,
            row.id,
            kind,
            static_cast<uint8_t>(kind == loom::CompositeParameterKind::kBool ? 1 : 32),
            isSigned,
            row.minValue,
            row.maxValue,
            row.defaultValue,
            row.defaultString,
            row.description,
            row.isRunTime != 0};
}

namespace composite_parameters_detail {

template <const auto& Records, size_t... I>
constexpr std::array<loom::CompositeParameterRow, sizeof...(I)> storedRows(std::string_view signedName,
                                                                           std::index_sequence<I...>) {
    return {storedRow(Records[I], signedName == Records[I].name)...};
}
template <const auto& Records, size_t... I>
constexpr std::array<uint32_t, sizeof...(I)> accessorOrder(std::index_sequence<I...>) {
    return {Records[I].id...};
}

}  // namespace composite_parameters_detail

// The stored rows of the array `Records`; `signedName` names the one integer
// read back sign-extended, if any.
template <const auto& Records>
constexpr auto storedRows(std::string_view signedName = {}) {
    return composite_parameters_detail::storedRows<Records>(signedName,
                                                            std::make_index_sequence<std::size(Records)>());
}

template <const auto& Records>
constexpr auto accessorOrder() {
    return composite_parameters_detail::accessorOrder<Records>(
        std::make_index_sequence<std::size(Records)>());
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
