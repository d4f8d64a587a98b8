#pragma once

#include "Wave1.h"

#include <cstring>

// Whether two sounds hold the same samples bit for bit, as a render that
// must equal another is compared.
inline bool sameBits(const Wave1& a, const Wave1& b)
{
    return a.count == b.count && std::memcmp(a.data.get(), b.data.get(), sizeof(float) * a.count) == 0;
}
