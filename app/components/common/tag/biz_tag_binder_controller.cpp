#include "components/common/tag/biz_tag_binder_controller.h"

#include "components/common/tag/nfc_card_no.h"
#include "model/biz/biz_tag_vo.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QPointer>
#include <QStringList>
#include <exception>

namespace {

const QString kBizTagBinderInvalidCard = QStringLiteral("卡号必须为14位十六进制字符");
const QString kBizTagBinderDuplicate = QStringLiteral("该卡片已经在当前表单中");

QString bizTagBinderText(const std::optional<QString>& text) {
    return text.value_or(QString());
}

bool bizTagBinderBlank(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

BizTagRef bizTagBinderCopy(const BizTagRef& tag) {
    return tag ? std::make_shared<BizTagVo>(tag->copyWith({})) : nullptr;
}

QString bizTagBinderNullable(const std::optional<QString>& text) {
    return text.value_or(QStringLiteral("null"));
}

}  // namespace

QString BizTagOverwriteWarning::message() const {
    if (presetMessage)
        return *presetMessage;
    QStringList parts;
    if (productDiffers)
        parts << QStringLiteral("产品不同");
    if (batchDiffers)
        parts << (bizTagBinderBlank(oldBatchCode) ? QStringLiteral("批次不同")
                                                  : QStringLiteral("批次：") + *oldBatchCode);
    const QString detail = parts.isEmpty() ? QStringLiteral("旧绑定信息") : parts.join(QStringLiteral("；"));
    return QStringLiteral("该标签已有绑定信息（") + detail + QStringLiteral("），保存后将被当前表单覆盖。");
}

BizTagBinderController::BizTagBinderController(FetchTag fetchTag, QObject* parent)
    : QObject(parent), _fetchTag(std::move(fetchTag)) {}

QString BizTagBinderController::tagKey(const BizTagRef& tag) {
    if (!tag)
        return QString();
    for (const auto* field : {&tag->id, &tag->tagNo, &tag->cardNo}) {
        if (*field)
            return **field;
    }
    return QString::number(reinterpret_cast<quintptr>(tag.get()));
}

Decimal BizTagBinderController::totalTagNumber() const {
    if (isTaskIntent())
        return _totalNumber.value_or(Decimal(0));
    return BizTagBindingLogic::sumNumber(_tags);
}

bool BizTagBinderController::hasOverflow() const {
    return !isTaskIntent() && BizTagBindingLogic::exceedsTotal(_tags, _totalNumber);
}

bool BizTagBinderController::containsTag(const BizTagRef& tag) const {
    const QString key = tagKey(tag);
    for (const BizTagRef& bound : _tags) {
        if (tagKey(bound) == key)
            return true;
    }
    return false;
}

bool BizTagBinderController::canPrintTag(const BizTagVo& tag) {
    return tag.id || tag.tagNo || tag.cardNo;
}

bool BizTagBinderController::isWaitingForReinput(const BizTagRef& tag) const {
    const QString key = tagKey(tag);
    const auto it = _overwriteWarnings.constFind(key);
    return it != _overwriteWarnings.constEnd() && it->requiresReinput &&
           !_acknowledgedReinputKeys.contains(key);
}

void BizTagBinderController::setPrimarySourceTag(const BizTagRef& tag) {
    _primarySourceTag = bizTagBinderCopy(tag);
}

std::optional<QString> BizTagBinderController::displayShelfIdFor(const BizTagRef& tag) const {
    if (!bizTagBinderBlank(tag->shelfId))
        return tag->shelfId;
    if (!_context.tagStatusType || _context.tagStatusType == QStringLiteral("STOCK"))
        return std::nullopt;
    const QString key = tagKey(tag);
    if (const BizTagRef resolved = _resolvedTags.value(key);
        resolved && !bizTagBinderBlank(resolved->shelfId))
        return resolved->shelfId;
    if (_primarySourceTag && tagKey(_primarySourceTag) == key &&
        !bizTagBinderBlank(_primarySourceTag->shelfId))
        return _primarySourceTag->shelfId;
    if (!bizTagBinderBlank(_context.shelfId))
        return _context.shelfId;
    return std::nullopt;
}

void BizTagBinderController::notifyListeners() {
    if (!_isDisposed)
        Q_EMIT changed();
}

void BizTagBinderController::dispose() {
    _isDisposed = true;
    disconnect(this, &BizTagBinderController::changed, nullptr, nullptr);
}

void BizTagBinderController::configure(const BizTagBinderConfig& config) {
    const std::optional<Decimal> previousTotal = _totalNumber;
    const BizTagBinderIntent previousIntent = _intent;
    _callbacks = config;
    _defaultNumber = config.defaultNumber;
    _totalNumber = config.totalNumber;
    _defaultUnitId = config.defaultUnitId;
    _context = config.context;
    _intent = config.intent;
    _validateNodeTaskIds = config.validateNodeTaskIds;
    _numberConverter = config.numberConverter;
    _quantitySyncStrategy = config.quantitySyncStrategy;
    if (config.tags && *config.tags != _tags) {
        _tags = *config.tags;
        for (const BizTagRef& tag : _tags) {
            const QString key = tagKey(tag);
            if (!_resolvedTags.contains(key))
                _resolvedTags.insert(key, bizTagBinderCopy(tag));
        }
    }
    if (_intent != BizTagBinderIntent::readAppend && !splitting()) {
        _primarySourceTag.reset();
    } else if (config.primarySourceTag) {
        _primarySourceTag = bizTagBinderCopy(config.primarySourceTag);
    } else if (config.tags && config.tags->empty()) {
        _primarySourceTag.reset();
    } else if (previousIntent != BizTagBinderIntent::readAppend) {
        _primarySourceTag = _tags.empty() ? nullptr : bizTagBinderCopy(_tags.front());
    }
    bool prompted = false;
    if (_intent == BizTagBinderIntent::readAppend) {
        for (const BizTagRef& tag : _tags)
            prompted = warnUnitMismatch(tag) || prompted;
    }
    const bool totalChanged = _totalNumber && _totalNumber != previousTotal && !_tags.empty();
    if (isTaskIntent()) {
        for (const BizTagRef& tag : _tags) {
            if (tag->number != _context.number || tag->unitId != _context.unitId ||
                tag->tagStatusType != QStringLiteral("TASK")) {
                notifyValueChanged();
                return;
            }
        }
    } else if (totalChanged && _intent != BizTagBinderIntent::readAppend) {
        _tags =
            BizTagBindingLogic::splitEvenly(_tags, _totalNumber, _context.quantityNormalizer, _defaultUnitId);
        notifyValueChanged();
        return;
    } else if ((totalChanged && _intent == BizTagBinderIntent::readAppend && config.readTagsFollowTotal &&
                syncReadableTagsToTotalNumber(*_totalNumber)) ||
               prompted) {
        notifyValueChanged();
        return;
    }
    refreshOverwriteWarningsForContext();
    notifyListeners();
}

BizTagVo BizTagBinderController::newRecord(const QString& type, const std::optional<QString>& number) const {
    BizTagVo record;
    record.tagType = type;
    record.tagNo = number;
    if (type == QStringLiteral("NFC"))
        record.cardNo = number;
    record.defaultBatch = false;
    record.number = _defaultNumber;
    record.unitId = _defaultUnitId;
    return record;
}

QCoro::Task<> BizTagBinderController::bindScannedCard(QString cardNo, std::function<bool()> isCurrent) {
    const auto normalized = NfcCardNo::normalize(cardNo);
    if (!normalized) {
        if (!cardNo.trimmed().isEmpty())
            InfoUtils::warning(kBizTagBinderInvalidCard);
        co_return;
    }
    co_await bindSourceTag(newRecord(QStringLiteral("NFC"), normalized), std::move(isCurrent));
}

QCoro::Task<> BizTagBinderController::bindManualCode(QString code, std::function<bool()> isCurrent) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        co_return;
    if (trimmed.startsWith(QStringLiteral("QR"), Qt::CaseInsensitive)) {
        co_await bindSourceTag(newRecord(QStringLiteral("QR"), trimmed), std::move(isCurrent));
        co_return;
    }
    const auto normalized = NfcCardNo::normalize(trimmed);
    if (!normalized) {
        InfoUtils::warning(kBizTagBinderInvalidCard);
        co_return;
    }
    co_await bindSourceTag(newRecord(QStringLiteral("NFC"), normalized), std::move(isCurrent));
}

QCoro::Task<> BizTagBinderController::createQrTags(int count, std::function<bool()> isCurrent) {
    if (count < 1) {
        InfoUtils::warning(QStringLiteral("请输入要创建的二维码标签数量"));
        co_return;
    }
    QPointer<BizTagBinderController> self(this);
    for (int i = 0; i < count; ++i) {
        if (!self || !isCurrent || !isCurrent())
            co_return;
        co_await bindSourceTag(newRecord(QStringLiteral("QR"), std::nullopt), isCurrent);
    }
}

QCoro::Task<BizTagRef> BizTagBinderController::fetchTag(BizTagVo record) {
    auto fetch = _fetchTag;
    const BizTagDao::TagReply reply = co_await fetch(record);
    if (!reply.envelope.success) {
        InfoUtils::error(reply.envelope.message);
        co_return BizTagRef();
    }
    co_return std::make_shared<BizTagVo>(reply.tag ? *reply.tag : record);
}

QCoro::Task<> BizTagBinderController::bindSourceTag(BizTagVo record, std::function<bool()> isCurrent) {
    if (_isBinding || _isDisposed || (isCurrent && !isCurrent()))
        co_return;
    QPointer<BizTagBinderController> self(this);
    _isBinding = true;
    notifyListeners();
    try {
        const BizTagRef tag = co_await fetchTag(std::move(record));
        if (self && tag && !_isDisposed && (!isCurrent || isCurrent()))
            bindResolvedTag(tag);
    } catch (...) {
        if (self && !_isDisposed && (!isCurrent || isCurrent()))
            InfoUtils::error(QStringLiteral("标签创建失败：") + describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    _isBinding = false;
    notifyListeners();
}

bool BizTagBinderController::bindResolvedTag(const BizTagRef& tag) {
    const BizTagRef arrived = bizTagBinderCopy(tag);
    const QString key = tagKey(tag);
    if (!_resolvedTags.contains(key))
        _resolvedTags.insert(key, bizTagBinderCopy(tag));
    if (_intent == BizTagBinderIntent::readAppend && !_primarySourceTag && _tags.empty())
        _primarySourceTag = bizTagBinderCopy(tag);
    if (!prepareTagForAppend(tag))
        return false;
    if (_intent != BizTagBinderIntent::readAppend || splitting())
        cacheOverwriteWarning(tag);
    BizTagList next = _tags;
    next.push_back(tag);
    _tags = next;
    if (!isTaskIntent() && _totalNumber && (_intent != BizTagBinderIntent::readAppend || splitting()))
        _tags =
            BizTagBindingLogic::splitEvenly(_tags, _totalNumber, _context.quantityNormalizer, _defaultUnitId);
    notifyValueChanged(tag, arrived);
    return true;
}

bool BizTagBinderController::prepareTagForAppend(const BizTagRef& tag) {
    if (splitting()) {
        if (tagKey(tag) == tagKey(_splitSourceTag)) {
            InfoUtils::warning(QStringLiteral("拆分后的标签不能与来源标签相同"));
            return false;
        }
        if (containsTag(tag)) {
            InfoUtils::warning(kBizTagBinderDuplicate);
            return false;
        }
        warnInvalidTaskId(tag);
        return true;
    }
    if (warnInvalidTaskId(tag) || _intent == BizTagBinderIntent::bind)
        return true;
    if (containsTag(tag)) {
        InfoUtils::warning(kBizTagBinderDuplicate);
        return false;
    }
    const BizTagRef reference =
        _primarySourceTag ? _primarySourceTag : (_tags.empty() ? nullptr : _tags.front());
    if (!reference)
        return true;
    const bool unitPrompt = warnUnitMismatch(tag);
    QStringList differing;
    const auto compare = [&](const char* label, const std::optional<QString>& a,
                             const std::optional<QString>& b) {
        if (bizTagBinderText(a) != bizTagBinderText(b))
            differing << QString::fromUtf8(label);
    };
    compare("状态", tag->tagStatusType, reference->tagStatusType);
    compare("产品", tag->belongItemId, reference->belongItemId);
    compare("节点", tag->nodeId, reference->nodeId);
    compare("批次", tag->batchId, reference->batchId);
    compare("合作商", tag->partnerId, reference->partnerId);
    if (BizTagStatusType::isOutStock(reference->tagStatusType)) {
        compare("目标节点", tag->nextNodeId, reference->nextNodeId);
        if (!bizTagBinderBlank(reference->taskId))
            compare("派工单", tag->taskId, reference->taskId);
    }
    if (!differing.isEmpty()) {
        const std::optional<Decimal> old = tag->number;
        tag->number.reset();
        tag->realAmount.reset();
        setReinputPrompt(
            tag,
            QStringLiteral("该卡片的") + differing.join(QStringLiteral("、")) +
                QStringLiteral(
                    "与当前表单不一致。数量已清空，继续保存会把该卡片上一条业务记录重置为当前表单；"
                    "如确认重绑，请重新输入数量。"),
            old);
        InfoUtils::warning(
            QStringLiteral("卡片信息不一致，已清空数量；重新输入数量后可作为当前表单绑定保存"));
    } else if (unitPrompt) {
        InfoUtils::warning(QStringLiteral("卡片单位与当前表单不一致，已清空数量；请重新输入数量"));
    }
    return true;
}

void BizTagBinderController::setReinputPrompt(const BizTagRef& tag, const QString& message,
                                              std::optional<Decimal> clearedNumber) {
    const QString key = tagKey(tag);
    _acknowledgedReinputKeys.remove(key);
    BizTagOverwriteWarning warning;
    warning.presetMessage = message;
    warning.clearedNumber = std::move(clearedNumber);
    warning.requiresReinput = true;
    _overwriteWarnings.insert(key, warning);
}

bool BizTagBinderController::warnInvalidTaskId(const BizTagRef& tag) {
    if (bizTagBinderBlank(tag->taskId))
        return false;
    QString reason;
    if (!bizTagBinderBlank(_context.taskId) && _context.taskId != tag->taskId)
        reason = QStringLiteral("该卡片绑定的派工单与当前表单不一致。");
    else if (_validateNodeTaskIds && _validNodeTaskIds && !_validNodeTaskIds->contains(*tag->taskId))
        reason = QStringLiteral("该卡片绑定的派工单不属于当前节点可选派工单。");
    if (reason.isEmpty())
        return false;
    tag->number.reset();
    tag->realAmount.reset();
    setReinputPrompt(tag, reason + QStringLiteral(" 数量已清空，请确认后重新输入数量。"), std::nullopt);
    InfoUtils::warning(reason);
    return true;
}

bool BizTagBinderController::warnUnitMismatch(const BizTagRef& tag) {
    if (!_context.checkUnitType || !BizTagBindingLogic::hasUnitTypeMismatch(*tag, _context))
        return false;
    const auto it = _overwriteWarnings.constFind(tagKey(tag));
    const bool hasPrompt = it != _overwriteWarnings.constEnd() && it->requiresReinput;
    if (!hasPrompt || tag->number || tag->realAmount) {
        const std::optional<Decimal> old = tag->number;
        tag->number.reset();
        tag->realAmount.reset();
        if (_context.unitId)
            tag->unitId = _context.unitId;
        setReinputPrompt(
            tag, QStringLiteral("该卡片的单位与当前表单不一致。数量已清空，请按当前表单单位重新输入数量。"),
            old);
        return true;
    }
    if (_context.unitId)
        tag->unitId = _context.unitId;
    return false;
}

std::optional<BizTagOverwriteWarning> BizTagBinderController::buildOverwriteWarning(
    const BizTagVo& tag) const {
    if (!tag.belongItemId && !tag.batchId && !tag.nodeId && !tag.taskId && !tag.nextNodeId &&
        !tag.tagStatusType)
        return std::nullopt;
    const bool productDiffers =
        tag.belongItemId && _context.belongItemId && tag.belongItemId != _context.belongItemId;
    const bool batchDiffers = tag.batchId && tag.batchId != _context.batchId;
    if (!productDiffers && !batchDiffers)
        return std::nullopt;
    BizTagOverwriteWarning warning;
    warning.oldBelongItemId = tag.belongItemId;
    warning.oldBatchId = tag.batchId;
    warning.oldBatchCode = tag.batchCode;
    warning.productDiffers = productDiffers;
    warning.batchDiffers = batchDiffers;
    return warning;
}

void BizTagBinderController::storeWarning(const QString& key, const BizTagOverwriteWarning& warning,
                                          const BizTagVo& tag) {
    _overwriteWarnings.insert(key, warning);
    debugPrint(QStringLiteral("[BizTagBinder] overwrite warning tagKey=") + key +
               QStringLiteral(" oldBelongItemId=") + bizTagBinderNullable(warning.oldBelongItemId) +
               QStringLiteral(" contextBelongItemId=") + bizTagBinderNullable(_context.belongItemId) +
               QStringLiteral(" oldBatchId=") + bizTagBinderNullable(warning.oldBatchId) +
               QStringLiteral(" oldBatchCode=") + bizTagBinderNullable(warning.oldBatchCode) +
               QStringLiteral(" contextBatchId=") + bizTagBinderNullable(_context.batchId) +
               QStringLiteral(" tagNodeId=") + bizTagBinderNullable(tag.nodeId) +
               QStringLiteral(" contextNodeId=") + bizTagBinderNullable(_context.nodeId) +
               QStringLiteral(" tagStatusType=") + bizTagBinderNullable(tag.tagStatusType) +
               QStringLiteral(" contextTagStatusType=") + bizTagBinderNullable(_context.tagStatusType));
}

void BizTagBinderController::cacheOverwriteWarning(const BizTagRef& tag) {
    if (const auto warning = buildOverwriteWarning(*tag))
        storeWarning(tagKey(tag), *warning, *tag);
}

void BizTagBinderController::refreshOverwriteWarningsForContext() {
    QSet<QString> bound;
    for (const BizTagRef& tag : _tags)
        bound.insert(tagKey(tag));
    for (auto it = _overwriteWarnings.begin(); it != _overwriteWarnings.end();) {
        if (!bound.contains(it.key()))
            it = _overwriteWarnings.erase(it);
        else
            ++it;
    }
    for (const BizTagRef& tag : _tags) {
        const QString key = tagKey(tag);
        const auto stored = _overwriteWarnings.constFind(key);
        if (stored != _overwriteWarnings.constEnd() && stored->requiresReinput)
            continue;
        const BizTagRef source = _resolvedTags.value(key, tag);
        const auto warning = buildOverwriteWarning(*source);
        if (!warning)
            _overwriteWarnings.remove(key);
        else if (stored == _overwriteWarnings.constEnd() || !(*stored == *warning))
            storeWarning(key, *warning, *source);
    }
}

void BizTagBinderController::applyContextToCurrentTags() {
    if (!bizTagBinderBlank(_context.taskId)) {
        BizTagBindingLogic::applyContextToAll(_tags, _context);
        return;
    }
    QHash<QString, QString> ownTasks;
    for (const BizTagRef& tag : _tags) {
        if (!bizTagBinderBlank(tag->taskId))
            ownTasks.insert(tagKey(tag), *tag->taskId);
    }
    BizTagBindingLogic::applyContextToAll(_tags, _context);
    for (const BizTagRef& tag : _tags) {
        const auto it = ownTasks.constFind(tagKey(tag));
        if (it != ownTasks.constEnd())
            tag->taskId = *it;
    }
}

void BizTagBinderController::notifyValueChanged(const BizTagRef& appendedTag,
                                                const BizTagRef& appendedSourceTag) {
    applyContextToCurrentTags();
    refreshOverwriteWarningsForContext();
    const BizTagList list = _tags;
    if (_callbacks.onChanged)
        _callbacks.onChanged(list);
    if (appendedTag && !splitting()) {
        if (_callbacks.onTagAppended && !isWaitingForReinput(appendedTag))
            _callbacks.onTagAppended(appendedTag, list);
        if (_callbacks.onSourceTagAppended)
            _callbacks.onSourceTagAppended(appendedSourceTag, list);
    }
    notifyListeners();
}

void BizTagBinderController::removeTag(int index) {
    if (index < 0 || index >= static_cast<int>(_tags.size()))
        return;
    const QString key = tagKey(_tags[index]);
    BizTagList next = _tags;
    next.erase(next.begin() + index);
    _tags = next;
    _overwriteWarnings.remove(key);
    _resolvedTags.remove(key);
    _acknowledgedReinputKeys.remove(key);
    if (_tags.empty())
        _primarySourceTag.reset();
    notifyValueChanged();
}

void BizTagBinderController::changeTagShelfId(int index, const QString& shelfId) {
    if (index < 0 || index >= static_cast<int>(_tags.size()))
        return;
    const std::optional<QString> shelf = shelfId.isEmpty() ? std::nullopt : std::optional<QString>(shelfId);
    if (_tags[index]->shelfId == shelf)
        return;
    _tags[index]->shelfId = shelf;
    notifyValueChanged();
}

void BizTagBinderController::changeTagNumberAndUnit(int index, std::optional<Decimal> quantity,
                                                    std::optional<QString> unitId) {
    if (isTaskIntent() || index < 0 || index >= static_cast<int>(_tags.size()))
        return;
    BizTagVo& tag = *_tags[index];
    const std::optional<QString> unit = unitId ? unitId : tag.unitId;
    try {
        if (tag.unitId && tag.number && unit != tag.unitId && _context.amountConverter && _numberConverter)
            quantity = _numberConverter(_context.amountConverter(*tag.number, tag.unitId), unit);
        if (quantity && quantity->isNegative())
            quantity = Decimal(0);
        bool differs = quantity != tag.number || unit != tag.unitId;
        if (!differs && quantity && unit && _context.amountConverter)
            differs = tag.realAmount != _context.amountConverter(*quantity, unit);
        if (!differs)
            return;
    } catch (const StateError&) {
        return;
    }
    tag.unitId = unit;
    tag.number = quantity;
    notifyValueChanged();
}

void BizTagBinderController::acknowledgeReinputPrompt(const BizTagRef& tag) {
    const QString key = tagKey(tag);
    if (_acknowledgedReinputKeys.contains(key))
        return;
    _acknowledgedReinputKeys.insert(key);
    notifyListeners();
}

void BizTagBinderController::splitByFirstNumber() {
    if (isTaskIntent())
        return;
    if (!_totalNumber) {
        InfoUtils::warning(QStringLiteral("缺少批次总数，无法按首张数量重算"));
        return;
    }
    const std::optional<Decimal> first = _tags.empty() ? std::nullopt : _tags.front()->number;
    _tags =
        BizTagBindingLogic::splitByFirst(_tags, _totalNumber, _context.quantityNormalizer, _defaultUnitId);
    if (first && _tags.size() >= 2 && _tags.front()->number != first)
        InfoUtils::warning(QStringLiteral("首张数量超过可分配总数，已自动截断"));
    notifyValueChanged();
}

void BizTagBinderController::setValidNodeTaskIds(std::optional<QSet<QString>> taskIds) {
    _validNodeTaskIds = std::move(taskIds);
    validateExistingTagTaskIds();
}

void BizTagBinderController::validateExistingTagTaskIds() {
    bool prompted = false;
    for (const BizTagRef& tag : _tags)
        prompted = warnInvalidTaskId(tag) || prompted;
    if (prompted)
        notifyValueChanged();
    else
        notifyListeners();
}

QCoro::Task<> BizTagBinderController::printTags(BizTagList tags) {
    BizTagList printable;
    for (const BizTagRef& tag : tags) {
        if (tag && canPrintTag(*tag))
            printable.push_back(tag);
    }
    if (printable.empty() || _isPrinting)
        co_return;
    QPointer<BizTagBinderController> self(this);
    _isPrinting = true;
    notifyListeners();
    if (!_callbacks.printTagsHandler) {
        InfoUtils::error(QStringLiteral("未配置标签打印服务"));
        _isPrinting = false;
        notifyListeners();
        co_return;
    }
    try {
        auto print = _callbacks.printTagsHandler;
        const bool printed = co_await print(printable);
        if (self && printed) {
            for (const BizTagRef& tag : printable)
                _printedTagKeys.insert(tagKey(tag));
        }
    } catch (...) {
        if (self) {
            _isPrinting = false;
            notifyListeners();
        }
        throw;
    }
    if (self) {
        _isPrinting = false;
        notifyListeners();
    }
}

bool BizTagBinderController::syncReadableTagsToTotalNumber(const Decimal& total) {
    const Decimal target =
        BizTagBindingLogic::normalizeAutoQuantity(total, _context.quantityNormalizer, _defaultUnitId);
    BizTagList readable;
    for (const BizTagRef& tag : _tags) {
        if (tag->number && !isWaitingForReinput(tag))
            readable.push_back(tag);
    }
    if (readable.empty())
        return false;
    Decimal current;
    for (const BizTagRef& tag : readable)
        current += *tag->number;
    if (current == target)
        return false;
    std::vector<Decimal> raw;
    std::vector<std::optional<QString>> units;
    const Decimal count(static_cast<qint64>(readable.size()));
    for (const BizTagRef& tag : readable) {
        const Decimal share =
            _quantitySyncStrategy == BizTagQuantitySyncStrategy::evenly || current <= Decimal(0)
                ? target / count
                : target * *tag->number / current;
        raw.push_back(bizTagCut(share, 2));
        units.push_back(tag->unitId ? tag->unitId : _defaultUnitId);
    }
    const auto shares =
        BizTagBindingLogic::frontLoadedNormalizedShares(_context.quantityNormalizer, raw, target, units);
    bool changed = false;
    for (std::size_t i = 0; i < readable.size(); ++i) {
        if (readable[i]->number != shares[i]) {
            readable[i]->number = shares[i];
            changed = true;
        }
        if (!readable[i]->unitId)
            readable[i]->unitId = _defaultUnitId;
    }
    return changed;
}
