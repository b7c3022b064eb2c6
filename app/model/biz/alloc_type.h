#pragma once

#include "utils/enum_table.h"

#include <QString>

// The kind of a stock movement (an allocation's "allocType"). The first letter is the
// direction: C takes stock out of the node, R puts stock into it. The name is the
// wire code, compared with exact case; the label names the movement's group.
enum class AllocType {
    RG,
    CGT,
    CS,
    RS,
    CST,
    RST,
    CO,
    ROT,
    ROM,
    CD,
    RD,
    CX,
    RX,
    CW,
    RW,
    CWT,
    RWT,
    RP,
    CP,
    CB,
    RB,
};

const EnumTable<AllocType>& allocTypes();

class AllocTypes {
public:
    // Throws ArgumentError for a text that is no value's name.
    static AllocType byName(QStringView name);
    // "AllocType." followed by the name.
    static QString toString(AllocType value);
};
