#pragma once

#include "utils/decimal.h"

class NegateNullableDecimal {
public:
    // The greatest whole number not above x: 2.7 gives 2, -1.5 gives -2.
    static Decimal floorDecimal(const Decimal& x) { return x.isInteger() ? x : x.floor(0); }
};
