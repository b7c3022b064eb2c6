#include "services/tenant_test_data/rebuild_handler.h"

#include "model/basic/local/unit_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/decimal.h"
#include "utils/errors.h"

#include <QDateTime>
#include <QTimeZone>

RebuildReceipt::RebuildReceipt(QString id, JsonObject facts) : _id(std::move(id)), _facts(std::move(facts)) {
    if (_id.isEmpty())
        throw FormatException(QStringLiteral("missing_created_id"));
}

RebuildAnchor RebuildAnchor::fromDateTime(const QDateTime& time) {
    return RebuildAnchor(time.toMSecsSinceEpoch() * 1000);
}

QString RebuildAnchor::anchorAt() const {
    const qint64 beijing = _utcMicroseconds + qint64(8) * 3600 * 1000 * 1000;
    qint64 millis = beijing / 1000;
    qint64 micros = beijing % 1000;
    if (micros < 0) {
        micros += 1000;
        millis -= 1;
    }
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
    QString text = wall.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text + QStringLiteral("+08:00");
}

QString RebuildContext::id(const QString& key) const {
    const std::shared_ptr<const RebuildReceipt>* receipt = _receipts.find(key);
    if (!receipt)
        throw StateError(QStringLiteral("unresolved_key:") + key);
    return (*receipt)->id();
}

void RebuildHandler::validate(const RebuildData&, const RebuildEntries&) const {}

QCoro::Task<> RebuildExecutor::preflight(RebuildDataPtr, RebuildHttp&) const {
    co_return;
}

QCoro::Task<> RebuildCheckExecutor::preflight(RebuildDataPtr) const {
    co_return;
}

RebuildUnits::RebuildUnits(const QList<UnitVo>& units) : _units(std::make_unique<LocalUnitBloc>()) {
    for (const UnitVo& unit : units) {
        if (!unit.id || unit.id->isEmpty() || _units->map().contains(*unit.id) ||
            (unit.unitType != QLatin1String("B") && unit.unitType != QLatin1String("W")))
            throw FormatException(QStringLiteral("invalid_unit_identity"));
        auto copy = std::make_shared<UnitVo>();
        copy->id = unit.id;
        copy->unitType = unit.unitType;
        copy->allowPoint = false;
        copy->defaultUnit = false;
        copy->quantity = unit.quantity;
        copy->referUnitId = unit.referUnitId;
        _units->map().insert(*unit.id, copy);
    }
    for (const UnitVo& unit : units) {
        std::shared_ptr<UnitVo> current = _units->unit(unit.id);
        QSet<QString> visited{*unit.id};
        while (current->referUnitId) {
            const QString refer = *current->referUnitId;
            std::shared_ptr<UnitVo> next = _units->unit(refer);
            if (!next || next->unitType != current->unitType || !current->quantity ||
                current->quantity->signum() <= 0)
                throw FormatException(QStringLiteral("unsupported_unit_chain"));
            if (visited.contains(refer))
                throw FormatException(QStringLiteral("cyclic_unit_chain"));
            visited.insert(refer);
            current = std::move(next);
        }
        if (!current->quantity || *current->quantity != Decimal(1))
            throw FormatException(QStringLiteral("missing_base_unit_factor"));
    }
}

RebuildUnits::~RebuildUnits() = default;

void RebuildUnits::requireUnit(const QString& unitId) const {
    if (!_units->map().contains(unitId))
        throw FormatException(QStringLiteral("missing_unit"));
}

Decimal RebuildUnits::factor(const QString& unitId) const {
    requireUnit(unitId);
    return _units->getUnitQuantity(unitId);
}

Decimal RebuildUnits::amount(const Decimal& quantity, const QString& unitId) const {
    requireUnit(unitId);
    return _units->toAmount(quantity, unitId);
}

void RebuildUnits::dispose() {
    _units->dispose();
}
