#include "components/common/safety_stock/safety_stock_rules.h"

#include "components/common/safety_stock/safety_stock_units.h"
#include "model/biz/item_vo.h"
#include "state/local_unit_bloc.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

namespace safety_stock_rules {

namespace {

bool safetyRulesFilled(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// The first date problem of the pair, or none.
std::optional<QString> safetyRulesDates(const std::optional<QString>& expected, const std::optional<QString>& deadline,
                                        const QString& formatMessage) {
    for (const auto* date : {&expected, &deadline}) {
        if (safetyRulesFilled(*date) && !validDate(**date))
            return formatMessage;
    }
    return std::nullopt;
}

}  // namespace

bool validDate(const QString& text) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    if (!shape.match(text).hasMatch())
        return false;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() && date.toString(Qt::ISODate) == text;
}

std::pair<Decimal, QString> longTermIn(const LocalUnitBloc& units, const SafetyStockVo& current,
                                       const QString& unitId) {
    const QString base = safetyBaseUnit(units, unitId);
    const Decimal amount = *current.longTermAmount;
    const Decimal shown = units.byAmount(amount, unitId, 4);
    if (units.toAmount(shown, unitId) == amount)
        return {shown, unitId};
    return {amount, current.baseUnitId.value_or(base)};
}

void fill(SafetyStockDraft& draft, const SafetyStockVo& current, const LocalUnitBloc& units) {
    if (draft.settingKind == QStringLiteral("LONG_TERM")) {
        const auto& setting = current.setting;
        draft.unitId = setting && setting->unitId ? setting->unitId : current.unitId;
        draft.number = setting ? setting->number : std::nullopt;
        if (!draft.number && current.longTermAmount && draft.unitId) {
            try {
                const auto [number, unit] = longTermIn(units, current, *draft.unitId);
                draft.number = number;
                draft.unitId = unit;
            } catch (...) {
                draft.number.reset();
            }
        }
        return;
    }
    const auto& round = current.activeRound;
    draft.unitId = round && round->unitId ? round->unitId : current.unitId;
    draft.number = round ? round->number : std::nullopt;
    draft.mode = round && round->mode ? *round->mode : QStringLiteral("ACHIEVE");
    draft.expectedDate = round ? round->expectedDate : std::nullopt;
    draft.deadline = round ? round->deadline : std::nullopt;
    draft.memo = round ? round->memo : std::nullopt;
}

std::optional<QString> validate(const SafetyStockDraft& draft, const std::optional<SafetyStockVo>& current,
                                const LocalUnitBloc& units) {
    if (!current || !current->revision || current->unitIssue)
        return QStringLiteral("当前版本或基础单位不可用，请重新读取");
    const bool temporary = draft.settingKind == QStringLiteral("TEMPORARY");
    if (!draft.number || draft.number->isNegative() || (temporary && draft.number->isZero()))
        return QStringLiteral("请输入有效数量（长期≥0，临时>0）");
    try {
        if (safetyBaseUnit(units, draft.unitId) != current->baseUnitId)
            return QStringLiteral("单位基础量纲不一致");
    } catch (const SafetyUnitError& e) {
        return e.message();
    }
    if (auto problem = safetyRulesDates(draft.expectedDate, draft.deadline, QStringLiteral("日期格式应为 yyyy-MM-dd")))
        return problem;
    if (temporary && draft.mode == QStringLiteral("UNTIL_DATE") && !safetyRulesFilled(draft.deadline))
        return QStringLiteral("维持到期需要截止日");
    if (safetyRulesFilled(draft.expectedDate) && safetyRulesFilled(draft.deadline) &&
        *draft.expectedDate > *draft.deadline)
        return QStringLiteral("期望日不得晚于截止日");
    return std::nullopt;
}

JsonObject request(const SafetyStockDraft& draft, const QString& nodeId, const SafetyStockVo& current, bool end) {
    JsonObject out;
    out.insert(QStringLiteral("nodeId"), nodeId);
    out.insert(QStringLiteral("expectedRevision"), current.revision ? JsonValue(*current.revision) : JsonValue());
    const auto& round = current.activeRound;
    if (end) {
        out.insert(QStringLiteral("roundId"), round && round->id ? JsonValue(*round->id) : JsonValue());
        return out;
    }
    out.insert(QStringLiteral("settingKind"), draft.settingKind);
    out.insert(QStringLiteral("number"), draft.number ? JsonValue(draft.number->toString()) : JsonValue());
    out.insert(QStringLiteral("unitId"), draft.unitId ? JsonValue(*draft.unitId) : JsonValue());
    if (draft.settingKind == QStringLiteral("TEMPORARY")) {
        out.insert(QStringLiteral("mode"), draft.mode);
        if (round && round->id)
            out.insert(QStringLiteral("roundId"), *round->id);
        if (safetyRulesFilled(draft.expectedDate))
            out.insert(QStringLiteral("expectedDate"), *draft.expectedDate);
        if (safetyRulesFilled(draft.deadline))
            out.insert(QStringLiteral("deadline"), *draft.deadline);
        if (draft.memo)
            out.insert(QStringLiteral("memo"), *draft.memo);
    }
    return out;
}

void fillRow(SafetyStockBatchRow& row, const QString& settingKind, const LocalUnitBloc& units) {
    if (!row.current)
        return;
    const SafetyStockVo& current = *row.current;
    const auto& round = current.activeRound;
    if (settingKind == QStringLiteral("LONG_TERM")) {
        const auto& setting = current.setting;
        row.unitId = setting && setting->unitId ? setting->unitId : current.unitId;
        row.number = setting ? setting->number : std::nullopt;
        if (!row.number && current.longTermAmount) {
            try {
                if (!row.unitId)
                    throw SafetyUnitError(QStringLiteral("单位未知"));
                const auto [number, unit] = longTermIn(units, current, *row.unitId);
                row.number = number;
                row.unitId = unit;
            } catch (...) {
                row.message = QStringLiteral("单位链不可用");
                row.number.reset();
            }
        }
    } else {
        row.unitId = round && round->unitId ? round->unitId : current.unitId;
        row.number = round ? round->number : std::nullopt;
    }
    row.mode = round && round->mode ? *round->mode : QStringLiteral("ACHIEVE");
    row.expectedDate = round ? round->expectedDate : std::nullopt;
    row.deadline = round ? round->deadline : std::nullopt;
}

std::optional<QString> validateRows(const QList<SafetyStockBatchRow>& rows, const QString& settingKind,
                                    const LocalUnitBloc& units) {
    if (rows.isEmpty() || rows.size() > batchLimit)
        return QStringLiteral("每批需要 1–100 个产品");
    const bool temporary = settingKind == QStringLiteral("TEMPORARY");
    QSet<QString> products;
    QSet<QString> nodes;
    for (int i = 0; i < rows.size(); ++i) {
        const SafetyStockBatchRow& row = rows[i];
        const QString prefix = QStringLiteral("第 ") + QString::number(i + 1) + QStringLiteral(" 行：");
        const QString unread = prefix + QStringLiteral("实际终点尚未读取");
        if (row.loading || !row.current || !row.product || !row.product->id)
            return unread;
        const SafetyStockVo& current = *row.current;
        if (row.product->realRootId != current.nodeId)
            return unread;
        const QString nodeId = current.nodeId.value_or(QString());
        if (products.contains(*row.product->id) || nodes.contains(nodeId))
            return prefix + QStringLiteral("产品或实际终点重复");
        products.insert(*row.product->id);
        nodes.insert(nodeId);
        if (!current.revision || current.unitIssue || current.participating != true)
            return prefix + QStringLiteral("版本、单位或实际归属不可用");
        if (!row.number || row.number->isNegative() || (temporary && row.number->isZero()))
            return prefix + QStringLiteral("请输入有效数量");
        try {
            if (safetyBaseUnit(units, row.unitId) != current.baseUnitId)
                return prefix + QStringLiteral("单位基础量纲不一致");
        } catch (const SafetyUnitError& e) {
            return prefix + e.message();
        }
        if (!temporary)
            continue;
        if (safetyRulesDates(row.expectedDate, row.deadline, QString()))
            return prefix + QStringLiteral("日期应为 yyyy-MM-dd");
        if (row.mode == QStringLiteral("UNTIL_DATE") && !safetyRulesFilled(row.deadline))
            return prefix + QStringLiteral("维持到期需要截止日");
        if (safetyRulesFilled(row.expectedDate) && safetyRulesFilled(row.deadline) && *row.expectedDate > *row.deadline)
            return prefix + QStringLiteral("期望日不得晚于截止日");
    }
    return std::nullopt;
}

JsonObject batchRequest(const QList<SafetyStockBatchRow>& rows, const QString& settingKind) {
    JsonArray list;
    const bool temporary = settingKind == QStringLiteral("TEMPORARY");
    for (const SafetyStockBatchRow& row : rows) {
        JsonObject r;
        r.insert(QStringLiteral("productId"), row.product && row.product->id ? JsonValue(*row.product->id) : JsonValue());
        r.insert(QStringLiteral("expectedRealRootId"),
                 row.current && row.current->nodeId ? JsonValue(*row.current->nodeId) : JsonValue());
        r.insert(QStringLiteral("expectedRevision"),
                 row.current && row.current->revision ? JsonValue(*row.current->revision) : JsonValue());
        r.insert(QStringLiteral("number"), row.number ? JsonValue(row.number->toString()) : JsonValue());
        r.insert(QStringLiteral("unitId"), row.unitId ? JsonValue(*row.unitId) : JsonValue());
        if (temporary) {
            r.insert(QStringLiteral("mode"), row.mode);
            const auto& round = row.current ? row.current->activeRound : nullptr;
            if (round && round->id)
                r.insert(QStringLiteral("roundId"), *round->id);
            if (safetyRulesFilled(row.expectedDate))
                r.insert(QStringLiteral("expectedDate"), *row.expectedDate);
            if (safetyRulesFilled(row.deadline))
                r.insert(QStringLiteral("deadline"), *row.deadline);
        }
        list.append(JsonValue(std::move(r)));
    }
    JsonObject out;
    out.insert(QStringLiteral("settingKind"), settingKind);
    out.insert(QStringLiteral("rows"), JsonValue(std::move(list)));
    return out;
}

}  // namespace safety_stock_rules
