#pragma once

#include <type_traits>

// What a function of a library loaded on first use gives back when the library is missing: the
// library's own way of failing (null, -1), so that callers report an error instead of crashing.
template <typename T> T MissingResult() {
    if constexpr (std::is_void_v<T>)
        return;
    else if constexpr (std::is_pointer_v<T>)
        return nullptr;
    else
        return T(-1);
}
