#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "state/local_unit_bloc.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>

inline Decimal tagDec(const char* text) {
    return Decimal::parse(QString::fromUtf8(text));
}

inline std::optional<QString> tagText(const char* text) {
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// A small unit dictionary: 个 (count base), 箱 = 12 个, 三 = 3 个, kg (weight base),
// m (length base) and a loop A ↔ B.
class TagTestUnits {
public:
    TagTestUnits() {
        put("pc", "B", nullptr, nullptr);
        put("box", "B", "pc", "12");
        put("tri", "B", "pc", "3");
        put("kg", "W", nullptr, nullptr);
        put("g", "W", "kg", "0.001");
        put("m", "L", nullptr, nullptr);
        put("loopA", "B", "loopB", "2");
        put("loopB", "B", "loopA", "3");
        put("zero", "B", "pc", "0");
    }

    void put(const char* id, const char* type, const char* refer, const char* quantity) {
        auto u = std::make_shared<UnitVo>();
        u->id = QString::fromUtf8(id);
        u->name = QString::fromUtf8(id);
        u->unitType = QString::fromUtf8(type);
        u->sts = QStringLiteral("Y");
        if (refer)
            u->referUnitId = QString::fromUtf8(refer);
        if (quantity)
            u->quantity = tagDec(quantity);
        units.map().insert(*u->id, u);
    }

    BizTagQuantityNormalizer normalizer() {
        return [this](const Decimal& q, const std::optional<QString>& unit) -> std::optional<Decimal> {
            return units.normalizeBizTagQuantity(q, unit);
        };
    }
    BizTagAmountConverter converter() {
        return [this](const Decimal& q, const std::optional<QString>& unit) {
            return BizTagSplitLogic::toAmount(q, unit, units);
        };
    }
    BizTagNumberConverter numberConverter() {
        return [this](const Decimal& amount, const std::optional<QString>& unit) {
            return BizTagSplitLogic::byAmount(amount, unit, units);
        };
    }
    BizTagUnitTypeMatcher matcher() {
        return [this](const std::optional<QString>& a, const std::optional<QString>& b) {
            return BizTagSplitLogic::sameBaseUnit(a, b, units);
        };
    }

    LocalUnitBloc units;
};

inline BizTagRef makeTag(const char* id, const char* number = nullptr, const char* unitId = nullptr) {
    auto tag = std::make_shared<BizTagVo>();
    tag->id = tagText(id);
    if (number)
        tag->number = tagDec(number);
    tag->unitId = tagText(unitId);
    return tag;
}

inline QStringList tagNumbers(const BizTagList& tags) {
    QStringList out;
    for (const auto& tag : tags)
        out << (tag->number ? tag->number->toString() : QStringLiteral("null"));
    return out;
}
