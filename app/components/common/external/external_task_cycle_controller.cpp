#include "components/common/external/external_task_cycle_controller.h"

#include "dao/dispatch/external_cycle_dao.h"
#include "model/biz/task_vo.h"
#include "model/external/external_cycle_value.h"
#include "model/external/external_cycle_vo.h"
#include "utils/errors.h"

#include <QPointer>
#include <QRegularExpression>
#include <gmpxx.h>

ExternalCycleDisplay externalCycleDisplay(const std::optional<QString>& seconds, const QString& unit) {
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    if (!seconds || !digits.match(*seconds).hasMatch())
        return {};
    const mpz_class value(seconds->toStdString());
    const long factor = unit == u"天" ? 86400 : 3600;
    // Ten decimal places hold every finite quotient by 86400 or 3600 exactly.
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, 10);
    const mpz_class scaled = value * scale / factor;
    QString text = QString::fromStdString(mpz_class(scaled / scale).get_str());
    QString fraction = QString::fromStdString(mpz_class(scaled % scale).get_str()).rightJustified(10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return {text, scaled * factor != value * scale};
}

ExternalTaskCycleController::ExternalTaskCycleController(TaskVo& task, bool editing, ExternalCycleContextReader reader,
                                                         QObject* parent)
    : QObject(parent), _task(task), _editing(editing), _contextReader(std::move(reader)), _unit(QStringLiteral("天")) {
    if (!_contextReader)
        _contextReader = [](std::vector<ExternalCycleNodeRequest> nodes) {
            return ExternalCycleDao::context(std::move(nodes));
        };
    _syncedTrader = trader();
    if (_editing)
        adopt(_task.externalCycleSeconds);
    else
        _task.updateCommonCycle = true;
}

ExternalTaskCycleController::~ExternalTaskCycleController() {
    _disposed = true;
    ++_readGeneration;
}

bool ExternalTaskCycleController::purchase() const {
    return _task.nodeType == QStringLiteral("Purchase");
}

std::optional<QString> ExternalTaskCycleController::trader() const {
    return purchase() ? _task.supplierId : _task.partnerId;
}

QString ExternalTaskCycleController::traderType() const {
    return purchase() ? QStringLiteral("PURCHASE") : QStringLiteral("OUTSOURCE");
}

void ExternalTaskCycleController::setTrader(const std::optional<QString>& id) {
    if (purchase())
        _task.supplierId = id;
    else
        _task.partnerId = id;
}

void ExternalTaskCycleController::adopt(const std::optional<QString>& seconds) {
    _keptSeconds = seconds;
    const ExternalCycleDisplay shown = externalCycleDisplay(seconds, _unit);
    _cycleText = shown.text;
    _rounded = shown.rounded;
}

QCoro::Task<> ExternalTaskCycleController::synchronizeTrader() {
    if (_editing || _disposed)
        co_return;
    const std::optional<QString> asked = trader();
    if (_synchronized && asked == _syncedTrader)
        co_return;
    if (asked != _syncedTrader) {
        // Another party: its cycle is not the previous party's.
        _unit = QStringLiteral("天");
        adopt(std::nullopt);
        _task.externalCycleSeconds.reset();
        _task.planTime.reset();
    }
    _synchronized = true;
    _syncedTrader = asked;
    const quint64 generation = ++_readGeneration;
    const quint64 edits = _editGeneration;
    _loading = true;
    _message = QStringLiteral("正在读取常用周期…");
    Q_EMIT changed();

    ExternalCycleNodeRequest query;
    query.nodeId = _task.nodeId.value_or(QString());
    if (asked) {
        query.traderType = traderType();
        query.traderId = asked;
    }
    QPointer<ExternalTaskCycleController> self(this);
    std::optional<ExternalCycleContextVo> context;
    bool failed = false;
    try {
        auto reading = _contextReader({query});
        const std::vector<ExternalCycleContextVo> contexts = co_await std::move(reading);
        if (contexts.empty())
            failed = true;
        else
            context = contexts.front();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    const bool latest = !_disposed && generation == _readGeneration;
    if (latest && trader() == asked) {
        if (failed) {
            _message = QStringLiteral("常用周期读取失败，请重新选择对方或填写本单周期");
        } else {
            std::optional<ExternalCycleVo> chosen = context->selected;
            bool preselected = false;
            if (!asked && context->scopeComplete == true && context->availableCount == 1 && context->unique) {
                setTrader(context->unique->traderId);
                _syncedTrader = trader();
                chosen = context->unique;
                preselected = true;
            }
            if (edits == _editGeneration) {
                adopt(chosen ? chosen->durationSeconds : std::nullopt);
                updatePreview();
            }
            if (preselected)
                _message = QStringLiteral("已预选本节点唯一登记对象，可更换");
            else if (context->scopeComplete == true)
                _message.clear();
            else
                _message = QStringLiteral("读取范围不完整，请明确选择对方");
        }
    }
    if (latest) {
        _loading = false;
        Q_EMIT changed();
    }
}

void ExternalTaskCycleController::updatePreview() {
    try {
        const std::optional<QString> seconds =
            _keptSeconds ? _keptSeconds : ExternalCycleValue::seconds(_cycleText, _unit, false);
        _task.externalCycleSeconds = seconds;
        _task.planTime = ExternalCycleValue::expected(_task.plannedStartTime, seconds);
    } catch (const FormatException&) {
        _task.externalCycleSeconds.reset();
        _task.planTime.reset();
    }
}

std::optional<QString> ExternalTaskCycleController::validate() {
    if (!_editing && (_loading || trader() != _syncedTrader))
        return QStringLiteral("正在读取所选对方的常用周期");
    std::optional<QString> seconds;
    try {
        seconds = _keptSeconds ? _keptSeconds : ExternalCycleValue::seconds(_cycleText, _unit, true);
    } catch (const FormatException& error) {
        return error.message();
    }
    _task.externalCycleSeconds = seconds;
    if (!_task.plannedStartTime)
        return QStringLiteral("请填写采购下达／委外交出起点");
    try {
        _task.planTime = ExternalCycleValue::expected(_task.plannedStartTime, seconds);
    } catch (const FormatException& error) {
        return error.message();
    }
    return std::nullopt;
}

void ExternalTaskCycleController::input(const QString& text) {
    _cycleText = text;
    _keptSeconds.reset();
    _rounded = false;
    ++_editGeneration;
    updatePreview();
    Q_EMIT changed();
}

void ExternalTaskCycleController::changeUnit(const QString& unit) {
    if (unit == _unit)
        return;
    ++_editGeneration;
    _unit = unit;
    // The exact seconds survive a change of unit.
    if (_task.externalCycleSeconds)
        adopt(_task.externalCycleSeconds);
    updatePreview();
    Q_EMIT changed();
}

void ExternalTaskCycleController::dispose() {
    _disposed = true;
    ++_readGeneration;
}
