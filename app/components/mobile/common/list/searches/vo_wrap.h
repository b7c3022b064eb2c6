#pragma once

#include <optional>

// A single-pick sheet's answer: a wrap of the pick, or a wrap of nothing (cleared). A
// dismissed sheet gives no wrap at all.
template <class T>
struct VoWrap {
    std::optional<T> vo;
};
