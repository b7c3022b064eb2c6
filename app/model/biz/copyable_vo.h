#pragma once

#include <concepts>

// Records whose form-table rows can be duplicated: copy() gives the row a table inserts
// after the current one when the user adds a row.
template <class T>
concept CopyableVo = requires(const T& record) {
    { record.copy() } -> std::convertible_to<T>;
};
