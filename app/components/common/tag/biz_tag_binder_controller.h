#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "dao/biz_tag_dao.h"
#include "model/biz/biz_tag_split_vo.h"
#include "model/biz/stock_convert_vo.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

enum class BizTagBinderIntent { bind, readAppend };
enum class BizTagQuantitySyncStrategy { evenly, proportional };

// Why a bound tag needs attention: it is bound elsewhere (overwrite warning) or its
// quantity was cleared and must be entered again (re-input prompt).
struct BizTagOverwriteWarning {
    std::optional<QString> oldBelongItemId;
    std::optional<QString> oldBatchId;
    std::optional<QString> oldBatchCode;
    bool productDiffers = false;
    bool batchDiffers = false;
    std::optional<QString> presetMessage;
    std::optional<Decimal> clearedNumber;
    bool requiresReinput = false;

    QString message() const;
    friend bool operator==(const BizTagOverwriteWarning&, const BizTagOverwriteWarning&) = default;
};

// Everything a binder screen hands the controller on each rebuild.
struct BizTagBinderConfig {
    std::optional<BizTagList> tags;
    BizTagRef primarySourceTag;
    BizTagBindingContext context;
    std::optional<Decimal> defaultNumber;
    std::optional<Decimal> totalNumber;
    std::optional<QString> defaultUnitId;
    BizTagBinderIntent intent = BizTagBinderIntent::bind;
    bool readTagsFollowTotal = false;
    BizTagQuantitySyncStrategy quantitySyncStrategy = BizTagQuantitySyncStrategy::proportional;
    bool validateNodeTaskIds = false;
    BizTagNumberConverter numberConverter;
    std::function<void(const BizTagList& tags)> onChanged;
    std::function<void(const BizTagRef& tag, const BizTagList& tags)> onTagAppended;
    std::function<void(const BizTagRef& sourceTag, const BizTagList& tags)> onSourceTagAppended;
    std::function<QCoro::Task<bool>(BizTagList tags)> printTagsHandler;
    // Split mode: the materials a form offers to consume from the source tag ("S" stock
    // tags, "D" issued material), or a preset consumption when it offers none.
    std::optional<std::vector<StockConvertVo>> splitMaterials;
    std::optional<QString> splitMaterialMode;
    std::optional<Decimal> presetSplitConsumeNumber;
    std::optional<QString> presetSplitConsumeUnitId;
    std::optional<Decimal> presetSplitConsumeRealAmount;
};

// The state behind a tag-binding panel: the tags bound to one form line, resolved by the
// server from scanned cards, typed codes and new QR requests, checked against the form.
class BizTagBinderController : public QObject {
    Q_OBJECT
public:
    using FetchTag = std::function<QCoro::Task<BizTagDao::TagReply>(BizTagVo tag)>;

    explicit BizTagBinderController(FetchTag fetchTag, QObject* parent = nullptr);

    static QString tagKey(const BizTagRef& tag);

    BizTagList tags() const { return _tags; }
    bool isTaskIntent() const { return _context.tagStatusType == QStringLiteral("TASK"); }
    Decimal totalTagNumber() const;
    bool hasOverflow() const;
    bool containsTag(const BizTagRef& tag) const;
    std::optional<QString> displayShelfIdFor(const BizTagRef& tag) const;
    static bool canPrintTag(const BizTagVo& tag);
    BizTagBinderIntent intent() const { return _intent; }
    BizTagRef primarySourceTag() const { return _primarySourceTag; }
    void setPrimarySourceTag(const BizTagRef& tag);
    const BizTagBindingContext& context() const { return _context; }
    const QHash<QString, BizTagOverwriteWarning>& overwriteWarnings() const { return _overwriteWarnings; }
    const QSet<QString>& acknowledgedReinputKeys() const { return _acknowledgedReinputKeys; }
    const QSet<QString>& printedTagKeys() const { return _printedTagKeys; }
    bool isBinding() const { return _isBinding; }
    bool isPrinting() const { return _isPrinting; }
    bool isDisposed() const { return _isDisposed; }
    bool isWaitingForReinput(const BizTagRef& tag) const;
    // The split source's key while a split runs.
    std::optional<QString> splitSourceTagKey() const {
        return _splitSourceTag ? std::optional<QString>(tagKey(_splitSourceTag)) : std::nullopt;
    }

    // Split mode: the single bound tag becomes the source whose quantity a form consumes
    // in part; the tags bound afterwards take what moves on.
    bool isSplitting() const { return splitting(); }
    bool startSplit();
    bool cancelSplit();
    BizTagRef splitSourceTag() const;
    std::vector<int> splitMatchingMaterialIndices() const;
    std::optional<int> splitMaterialIndex() const;
    void selectSplitMaterial(int index);
    std::optional<Decimal> splitConsumeNumber() const;
    std::optional<QString> splitConsumeUnitId() const;
    std::optional<Decimal> splitConsumeRealAmount() const;
    Decimal splitSourceExpectedRealAmount() const;
    Decimal splitSourceRemainingRealAmount() const;
    Decimal splitSourceExcessRealAmount() const;
    // In the source tag's unit.
    std::optional<Decimal> splitSourceRemainingNumber() const;
    std::optional<Decimal> splitSourceExcessNumber() const;
    // The record that travels with the form's row; its excess is in the consumed unit.
    std::optional<BizTagSplitVo> buildTagSplit() const;

    void configure(const BizTagBinderConfig& config);
    QCoro::Task<> bindScannedCard(QString cardNo, std::function<bool()> isCurrent = {});
    QCoro::Task<> bindManualCode(QString code, std::function<bool()> isCurrent = {});
    QCoro::Task<> createQrTags(int count, std::function<bool()> isCurrent);
    QCoro::Task<> bindSourceTag(BizTagVo record, std::function<bool()> isCurrent = {});
    QCoro::Task<BizTagRef> fetchTag(BizTagVo record);
    bool bindResolvedTag(const BizTagRef& tag);

    void removeTag(int index);
    void changeTagShelfId(int index, const QString& shelfId);
    void changeTagNumberAndUnit(int index, std::optional<Decimal> quantity, std::optional<QString> unitId);
    void acknowledgeReinputPrompt(const BizTagRef& tag);
    void splitByFirstNumber();
    void setValidNodeTaskIds(std::optional<QSet<QString>> taskIds);
    void validateExistingTagTaskIds();
    void applyContextToCurrentTags();
    void notifyValueChanged(const BizTagRef& appendedTag = nullptr,
                            const BizTagRef& appendedSourceTag = nullptr);
    QCoro::Task<> printTags(BizTagList tags);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    BizTagVo newRecord(const QString& type, const std::optional<QString>& number) const;
    bool prepareTagForAppend(const BizTagRef& tag);
    bool warnInvalidTaskId(const BizTagRef& tag);
    bool warnUnitMismatch(const BizTagRef& tag);
    std::optional<BizTagOverwriteWarning> buildOverwriteWarning(const BizTagVo& tag) const;
    void cacheOverwriteWarning(const BizTagRef& tag);
    void storeWarning(const QString& key, const BizTagOverwriteWarning& warning, const BizTagVo& tag);
    void refreshOverwriteWarningsForContext();
    void setReinputPrompt(const BizTagRef& tag, const QString& message, std::optional<Decimal> clearedNumber);
    bool syncReadableTagsToTotalNumber(const Decimal& total);
    void notifyListeners();
    bool splitting() const { return _splitSourceTag != nullptr; }
    bool matchesSplitMaterial(const BizTagVo& source, const StockConvertVo& material) const;
    const StockConvertVo* chosenSplitMaterial() const;
    std::optional<Decimal> splitNumberInSourceUnit(const Decimal& realAmount) const;

    FetchTag _fetchTag;
    bool _isDisposed = false;
    BizTagList _tags;
    BizTagRef _splitSourceTag;
    BizTagRef _splitOriginalTag;
    std::optional<int> _selectedSplitMaterialIndex;
    QSet<QString> _printedTagKeys;
    QHash<QString, BizTagOverwriteWarning> _overwriteWarnings;
    QHash<QString, BizTagRef> _resolvedTags;
    QSet<QString> _acknowledgedReinputKeys;
    BizTagBinderConfig _callbacks;
    std::optional<Decimal> _defaultNumber;
    std::optional<QString> _defaultUnitId;
    std::optional<Decimal> _totalNumber;
    BizTagBindingContext _context;
    BizTagBinderIntent _intent = BizTagBinderIntent::bind;
    BizTagRef _primarySourceTag;
    BizTagQuantitySyncStrategy _quantitySyncStrategy = BizTagQuantitySyncStrategy::proportional;
    std::optional<QSet<QString>> _validNodeTaskIds;
    bool _validateNodeTaskIds = false;
    BizTagNumberConverter _numberConverter;
    bool _isBinding = false;
    bool _isPrinting = false;
};
