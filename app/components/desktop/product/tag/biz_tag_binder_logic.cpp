#include "components/desktop/product/tag/biz_tag_binder_logic.h"

#include "model/biz/biz_tag_vo.h"
#include "utils/json_value.h"

#include <QCoroFuture>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <utility>

BizTagBinderTarget BizTagBinderTarget::of(const BizTagBinderOptions& options) {
    return BizTagBinderTarget{
        options.nodeId,  options.taskId,       options.batchId,    options.partnerId,     options.unitId,
        options.shelfId, options.belongItemId, options.nextNodeId, options.tagStatusType, options.intent};
}

BizTagBindingContext BizTagBinderLogic::context(const BizTagBinderOptions& options,
                                                BizTagQuantityNormalizer normalizer) {
    BizTagBindingContext c;
    c.taskId = options.taskId;
    c.partnerId = options.partnerId;
    c.nodeId = options.nodeId;
    c.shelfId = options.shelfId;
    c.belongItemId = options.belongItemId;
    c.batchId = options.batchId;
    c.batchCode = options.batchCode;
    c.partName = options.partName;
    c.nextNodeId = options.nextNodeId;
    c.unitId = options.unitId;
    c.tagStatusType = options.tagStatusType;
    c.number = options.totalNumber;
    c.amountConverter = options.toRealAmount;
    c.quantityNormalizer = std::move(normalizer);
    c.forceUnit = options.forceContextUnit;
    c.keepTagShelf = options.keepTagShelves;
    c.checkUnitType = options.checkUnitType;
    c.unitTypeMatcher = options.compareUnitType;
    return c;
}

BizTagBinderConfig BizTagBinderLogic::config(const BizTagBinderOptions& options,
                                             BizTagQuantityNormalizer normalizer) {
    BizTagBinderConfig c;
    c.tags = options.value;
    c.primarySourceTag = options.primaryTag;
    c.context = context(options, std::move(normalizer));
    c.defaultNumber = options.defaultNumber;
    c.totalNumber = options.totalNumber;
    c.defaultUnitId = options.unitId;
    c.intent = options.intent;
    c.readTagsFollowTotal = options.syncReadTagsToTotal;
    c.quantitySyncStrategy = options.quantitySyncStrategy;
    c.validateNodeTaskIds = options.validateNodeTasks;
    c.numberConverter = options.fromRealAmount;
    c.onChanged = options.onChanged;
    c.onTagAppended = options.onTagAppended;
    c.onSourceTagAppended = options.onSourceTagAppended;
    c.printTagsHandler = options.printTags;
    c.splitMaterials = options.splitMaterials;
    c.splitMaterialMode = options.splitSourceType;
    c.presetSplitConsumeNumber = options.splitConsumeNumber;
    c.presetSplitConsumeUnitId = options.splitConsumeUnitId;
    c.presetSplitConsumeRealAmount = options.splitConsumeRealAmount;
    return c;
}

bool BizTagBinderLogic::initiallyExpanded(const BizTagBinderOptions& options) {
    if (options.initiallyExpanded || !options.collapsible)
        return true;
    return options.intent == BizTagBinderIntent::readAppend && options.value && !options.value->empty();
}

int BizTagBinderLogic::qrCount(const QString& text) {
    static const QRegularExpression wholeNumber(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    const QString trimmed = text.trimmed();
    if (!wholeNumber.match(trimmed).hasMatch())
        return 1;
    bool ok = false;
    const int count = trimmed.toInt(&ok);
    return ok ? count : 1;
}

std::optional<QSet<QString>> BizTagBinderLogic::validTaskIds(const std::optional<JsonArray>& answer) {
    if (!answer)
        return std::nullopt;
    QSet<QString> ids;
    for (qsizetype i = 0; i < answer->size(); ++i) {
        const JsonObject* task = answer->at(i).asObject();
        if (!task)
            continue;
        const JsonValue* id = task->find(u"id");
        if (!id)
            continue;
        QString text;
        if (const QString* s = id->asString())
            text = *s;
        else if (const JsonNumber* n = id->asNumber())
            text = n->text();
        if (!text.isEmpty())
            ids.insert(text);
    }
    return ids;
}

int BizTagBinderLogic::printableCount(const BizTagList& tags) {
    int count = 0;
    for (const BizTagRef& tag : tags)
        count += BizTagBinderController::canPrintTag(*tag) ? 1 : 0;
    return count;
}

BizTagBinderButtons BizTagBinderLogic::buttons(const BizTagBinderOptions& options,
                                               const BizTagBinderController& controller) {
    BizTagBinderButtons b;
    const BizTagList tags = controller.tags();
    const auto count = tags.size();
    b.split = options.splitEnabled && !options.quantityLocked;
    b.splitCancels = controller.isSplitting();
    b.splitEnabled = b.splitCancels || count == 1;
    b.qrCreate = options.qrCreateEnabled;
    b.print = options.printEnabled && printableCount(tags) > 0;
    b.recalculate = !options.quantityLocked && !controller.isTaskIntent() && count >= 2 &&
                    options.totalNumber.has_value();
    return b;
}

QString BizTagBinderLogic::tagLabel(const BizTagVo& tag) {
    for (const std::optional<QString>* name : {&tag.tagNo, &tag.cardNo, &tag.id})
        if (*name && !(*name)->isEmpty())
            return **name;
    return QStringLiteral("未生成编号");
}

QString BizTagBinderLogic::compactCountText(int count, bool mobile) {
    if (count == 0)
        return mobile ? QStringLiteral("未绑定") : QStringLiteral("未绑");
    return QString::number(count) + QStringLiteral("张");
}

QString BizTagBinderLogic::collapsedText(int count) {
    return count == 0 ? QStringLiteral("绑定标签（可选）") : QStringLiteral("标签 %1 个").arg(count);
}

QString BizTagBinderLogic::splitAmountsLine(const std::optional<Decimal>& original,
                                            const std::optional<Decimal>& remaining, bool excess,
                                            const std::optional<Decimal>& excessNumber, bool mobile) {
    const QString dot = mobile ? QStringLiteral(" · ") : QStringLiteral("  ·  ");
    QString line = QStringLiteral("原数量 ") + numberText(original) + dot + QStringLiteral("剩余 ") +
                   numberText(remaining);
    if (excess)
        line += dot + QStringLiteral("超出 ") + numberText(excessNumber);
    return line;
}

QString BizTagBinderLogic::numberText(const std::optional<Decimal>& number) {
    return number ? number->toString() : QStringLiteral("-");
}

std::function<bool()> BizTagBinderLogic::capture(std::function<bool()> workspaceCurrent,
                                                 std::function<const BizTagBinderController*()> controllerNow,
                                                 std::function<BizTagBinderTarget()> targetNow) {
    const BizTagBinderController* controller = controllerNow();
    BizTagBinderTarget target = targetNow();
    return [workspaceCurrent = std::move(workspaceCurrent), controllerNow = std::move(controllerNow),
            targetNow = std::move(targetNow), controller, target = std::move(target)] {
        if (workspaceCurrent && !workspaceCurrent())
            return false;
        return controllerNow() == controller && targetNow() == target;
    };
}

void BizTagDeferredRunner::run(std::function<void()> action, bool coalesce,
                               std::function<bool()> stillWanted) {
    if (coalesce) {
        if (_redrawPending)
            return;
        _redrawPending = true;
    }
    QMetaObject::invokeMethod(
        this,
        [this, coalesce, action = std::move(action), stillWanted = std::move(stillWanted)] {
            if (coalesce)
                _redrawPending = false;
            if (stillWanted && !stillWanted())
                return;
            action();
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::optional<QSet<QString>>> BizTagBinderLogic::awaitValidTaskIds(
    QFuture<std::optional<JsonArray>> load) {
    std::optional<JsonArray> answer;
    try {
        QFuture<void> finished(load);
        co_await finished;
        // A load given up without a result counts as refused, as does an error.
        if (load.isCanceled() || load.resultCount() == 0)
            co_return std::nullopt;
        answer = load.result();
    } catch (...) {
        co_return std::nullopt;
    }
    co_return validTaskIds(answer);
}
