#include "model/biz/alloc_type.h"

#include "utils/errors.h"

const EnumTable<AllocType>& allocTypes() {
    static const EnumTable<AllocType> table{
        {AllocType::RG, QStringLiteral("RG"), 0, QStringLiteral("purchase")},
        {AllocType::CGT, QStringLiteral("CGT"), 1, QStringLiteral("purchase")},
        {AllocType::CS, QStringLiteral("CS"), 2, QStringLiteral("production")},
        {AllocType::RS, QStringLiteral("RS"), 3, QStringLiteral("production")},
        {AllocType::CST, QStringLiteral("CST"), 4, QStringLiteral("production")},
        {AllocType::RST, QStringLiteral("RST"), 5, QStringLiteral("production")},
        {AllocType::CO, QStringLiteral("CO"), 6, QStringLiteral("customer")},
        {AllocType::ROT, QStringLiteral("ROT"), 7, QStringLiteral("customer")},
        {AllocType::ROM, QStringLiteral("ROM"), 8, QStringLiteral("customer-supplied material")},
        {AllocType::CD, QStringLiteral("CD"), 9, QStringLiteral("transfer")},
        {AllocType::RD, QStringLiteral("RD"), 10, QStringLiteral("transfer")},
        {AllocType::CX, QStringLiteral("CX"), 11, QStringLiteral("repair")},
        {AllocType::RX, QStringLiteral("RX"), 12, QStringLiteral("repair")},
        {AllocType::CW, QStringLiteral("CW"), 13, QStringLiteral("outsourcing")},
        {AllocType::RW, QStringLiteral("RW"), 14, QStringLiteral("outsourcing")},
        {AllocType::CWT, QStringLiteral("CWT"), 15, QStringLiteral("outsourcing")},
        {AllocType::RWT, QStringLiteral("RWT"), 16, QStringLiteral("outsourcing")},
        {AllocType::RP, QStringLiteral("RP"), 17, QStringLiteral("inventory adjustment")},
        {AllocType::CP, QStringLiteral("CP"), 18, QStringLiteral("inventory adjustment")},
        {AllocType::CB, QStringLiteral("CB"), 19, QStringLiteral("defective flow")},
        {AllocType::RB, QStringLiteral("RB"), 20, QStringLiteral("defective flow")},
    };
    return table;
}

AllocType AllocTypes::byName(QStringView name) {
    if (const std::optional<AllocType> value = allocTypes().fromName(name))
        return *value;
    throw ArgumentError(QStringLiteral("Invalid AllocType name: ") + name.toString());
}

QString AllocTypes::toString(AllocType value) {
    return QStringLiteral("AllocType.") + allocTypes().name(value);
}
