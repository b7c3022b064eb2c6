#include "components/common/tag/biz_tag_replacement_controller.h"

#include "components/common/tag/nfc_card_no.h"
#include "utils/debug_print.h"
#include "utils/errors.h"

#include <exception>

namespace {

QString bizTagReplacementTrimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

const QString kBizTagReplacementSameCard = QStringLiteral("原标签和替换标签不能是同一张卡");

}  // namespace

BizTagReplacementController::Operations BizTagReplacementController::Operations::fromDao(
    std::shared_ptr<const BizTagDao> dao) {
    Operations operations;
    operations.fetchTag = [dao](BizTagVo tag) { return dao->fetchTag(std::move(tag)); };
    operations.saveTag = [dao](BizTagVo tag) { return dao->saveTag(std::move(tag)); };
    operations.resetTag = [dao](QString tagId) { return dao->resetTag(std::move(tagId)); };
    return operations;
}

BizTagReplacementController::BizTagReplacementController(BizTagVo oldTag, Operations operations,
                                                         QObject* parent)
    : QObject(parent), _oldTag(std::move(oldTag)), _operations(std::move(operations)) {}

void BizTagReplacementController::notify() {
    if (!_disposed)
        Q_EMIT changed();
}

void BizTagReplacementController::dispose() {
    _disposed = true;
    disconnect(this, &BizTagReplacementController::changed, nullptr, nullptr);
}

QCoro::Task<BizTagTargetReadResult> BizTagReplacementController::readTarget(QString cardNo,
                                                                            std::function<bool()> isCurrent) {
    const std::optional<QString> normalized = NfcCardNo::normalize(cardNo);
    if (!normalized)
        co_return BizTagTargetReadResult{false, QStringLiteral("卡号必须为14位十六进制字符")};
    if (_reading || _saving)
        co_return BizTagTargetReadResult{};
    _reading = true;
    _target.reset();
    notify();

    BizTagVo request;
    request.tagType = QStringLiteral("NFC");
    request.tagNo = normalized;
    request.cardNo = normalized;
    request.defaultBatch = false;
    BizTagDao::TagReply reply;
    try {
        auto fetch = _operations.fetchTag;
        reply = co_await fetch(std::move(request));
    } catch (...) {
        _reading = false;
        notify();
        throw;
    }
    const auto finish = [this](BizTagTargetReadResult result) {
        _reading = false;
        notify();
        return result;
    };
    if (_disposed || (isCurrent && !isCurrent()) || !reply.envelope.success)
        co_return finish({});
    if (!reply.tag)
        co_return finish({false, QStringLiteral("读取目标标签返回数据异常")});
    const BizTagVo& tag = *reply.tag;
    if (bizTagReplacementTrimmed(tag.id).isEmpty())
        co_return finish({false, QStringLiteral("目标标签缺少ID，无法替换")});
    if (tag.sts.value_or(QStringLiteral("Y")).toUpper() == QStringLiteral("N"))
        co_return finish({false, QStringLiteral("该标签已禁用或生命周期结束")});
    if (isSameTag(_oldTag, tag))
        co_return finish({false, kBizTagReplacementSameCard});
    _target = tag;
    co_return finish({true, std::nullopt});
}

QCoro::Task<BizTagReplacementResult> BizTagReplacementController::save(bool resetOldTag) {
    if (!_target)
        co_return BizTagReplacementResult{false, resetOldTag, false, QStringLiteral("请先读取替换标签")};
    if (_saving)
        co_return BizTagReplacementResult{false, resetOldTag, false, std::nullopt};
    if (isSameTag(_oldTag, *_target))
        co_return BizTagReplacementResult{false, resetOldTag, false, kBizTagReplacementSameCard};
    _saving = true;
    notify();
    const auto finish = [this](BizTagReplacementResult result) {
        _saving = false;
        notify();
        return result;
    };

    BizTagDao::TagReply saved;
    try {
        auto saveTag = _operations.saveTag;
        saved = co_await saveTag(buildReplacementTag(_oldTag, *_target));
    } catch (...) {
        _saving = false;
        notify();
        throw;
    }
    if (!saved.envelope.success)
        co_return finish({false, resetOldTag, false, std::nullopt});
    if (!resetOldTag)
        co_return finish({true, false, false, std::nullopt});
    const QString oldId = bizTagReplacementTrimmed(_oldTag.id);
    if (oldId.isEmpty())
        co_return finish({true, true, false, QStringLiteral("新标签替换成功，但原标签缺少ID，无法重置")});
    const QString resetFailed =
        QStringLiteral("新标签替换成功，但原标签重置失败，请稍后重新读取原标签处理。");
    // The replacement is saved: a failed reset must not read as a failed save, or the
    // user would save the same replacement again.
    bool reset = false;
    try {
        auto resetTag = _operations.resetTag;
        const CommonMessage envelope = co_await resetTag(oldId);
        reset = envelope.success;
    } catch (...) {
        debugPrint(QStringLiteral("BizTagReplacement reset failed: ") +
                   describeError(std::current_exception()));
        reset = false;
    }
    co_return finish({true, true, reset, reset ? std::nullopt : std::optional<QString>(resetFailed)});
}

bool BizTagReplacementController::isSameTag(const BizTagVo& a, const BizTagVo& b) {
    const QString aId = bizTagReplacementTrimmed(a.id);
    if (!aId.isEmpty() && aId == bizTagReplacementTrimmed(b.id))
        return true;
    const QString aCard = bizTagReplacementTrimmed(a.cardNo).toUpper();
    if (!aCard.isEmpty())
        return aCard == bizTagReplacementTrimmed(b.cardNo).toUpper();
    return false;
}

BizTagVo BizTagReplacementController::buildReplacementTag(const BizTagVo& oldTag, const BizTagVo& target) {
    BizTagVo tag;
    tag.id = target.id;
    tag.tagType = target.tagType;
    tag.tagNo = target.tagNo;
    tag.cardNo = target.cardNo;
    tag.sts = target.sts;
    tag.taskId = oldTag.taskId;
    tag.partnerId = oldTag.partnerId;
    tag.batchId = oldTag.batchId;
    tag.batchCode = oldTag.batchCode;
    tag.nodeId = oldTag.nodeId;
    tag.nodeName = oldTag.nodeName;
    tag.partName = oldTag.partName;
    tag.shelfId = oldTag.shelfId;
    tag.managedAreaId = oldTag.managedAreaId;
    tag.belongItemId = oldTag.belongItemId;
    tag.nextNodeId = oldTag.nextNodeId;
    tag.number = oldTag.number;
    tag.unitId = oldTag.unitId;
    tag.realAmount = oldTag.realAmount;
    tag.tagStatusType = oldTag.tagStatusType;
    tag.memo = oldTag.memo;
    tag.defaultBatch = false;
    return tag;
}
