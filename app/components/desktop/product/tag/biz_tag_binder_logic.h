#pragma once

#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/common/tag/biz_tag_binding_logic.h"
#include "utils/decimal.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class JsonArray;

enum class BizTagBinderDisplayMode { full, compact };

// What a form hands the tag binder panel. Every switch is set by the form.
struct BizTagBinderOptions {
    BizTagBinderDisplayMode displayMode = BizTagBinderDisplayMode::full;
    std::optional<BizTagList> value;
    std::function<void(const BizTagList& tags)> onChanged;
    std::function<void(const BizTagRef& tag, const BizTagList& tags)> onTagAppended;
    std::function<void(const BizTagRef& tag, const BizTagList& tags)> onSourceTagAppended;
    std::optional<Decimal> defaultNumber;
    std::optional<Decimal> totalNumber;
    std::optional<QString> unitId;
    std::optional<QString> taskId;
    std::optional<QString> partnerId;
    std::optional<QString> nodeId;
    std::optional<QString> shelfId;
    std::optional<QString> belongItemId;
    std::optional<QString> batchId;
    std::optional<QString> batchCode;
    std::optional<QString> partName;
    std::optional<QString> nextNodeId;
    QString tagStatusType = QStringLiteral("STOCK");
    BizTagAmountConverter toRealAmount;
    BizTagNumberConverter fromRealAmount;
    bool forceContextUnit = false;
    bool checkUnitType = false;
    BizTagUnitTypeMatcher compareUnitType;
    std::function<QCoro::Task<bool>(BizTagList tags)> printTags;
    BizTagBinderIntent intent = BizTagBinderIntent::bind;
    BizTagRef primaryTag;
    bool syncReadTagsToTotal = false;
    BizTagQuantitySyncStrategy quantitySyncStrategy = BizTagQuantitySyncStrategy::evenly;
    bool printEnabled = false;
    bool qrCreateEnabled = false;
    bool initiallyExpanded = false;
    bool collapsible = true;
    bool validateNodeTasks = false;
    bool listenGlobalCardScan = false;
    bool quantityLocked = false;
    bool splitEnabled = false;
    bool startInSplit = false;
    std::optional<Decimal> splitConsumeNumber;
    std::optional<QString> splitConsumeUnitId;
    std::optional<Decimal> splitConsumeRealAmount;
    std::optional<std::vector<StockConvertVo>> splitMaterials;
    std::optional<QString> splitSourceType;
    bool keepTagShelves = false;
    std::optional<QString> shelfAreaId;
    bool selected = false;
    std::function<void()> onTap;
};

// The parameters a pending card read was started for; a change of any of them voids it.
struct BizTagBinderTarget {
    std::optional<QString> nodeId;
    std::optional<QString> taskId;
    std::optional<QString> batchId;
    std::optional<QString> partnerId;
    std::optional<QString> unitId;
    std::optional<QString> shelfId;
    std::optional<QString> belongItemId;
    std::optional<QString> nextNodeId;
    QString tagStatusType;
    BizTagBinderIntent intent = BizTagBinderIntent::bind;

    static BizTagBinderTarget of(const BizTagBinderOptions& options);
    friend bool operator==(const BizTagBinderTarget&, const BizTagBinderTarget&) = default;
};

// Which of the panel's buttons show and which may be pressed, for the controller's state.
struct BizTagBinderButtons {
    bool split = false;  // "拆分" / "取消拆分"
    bool splitCancels = false;
    bool splitEnabled = false;
    bool qrCreate = false;
    bool print = false;
    bool recalculate = false;  // "重算"
};

// The panel's rules that need no screen.
class BizTagBinderLogic {
public:
    // The binding context a panel's parameters ask for; the status stays empty (the
    // controller writes "Y").
    static BizTagBindingContext context(const BizTagBinderOptions& options,
                                        BizTagQuantityNormalizer normalizer);
    // The controller configuration; the callbacks are handed in already wrapped.
    static BizTagBinderConfig config(const BizTagBinderOptions& options, BizTagQuantityNormalizer normalizer);
    static bool initiallyExpanded(const BizTagBinderOptions& options);
    // Text that is no whole number counts as one tag.
    static int qrCount(const QString& text);
    // The task ids of a node-task answer; none when the loader gave no list, so the ids
    // known before stay in force.
    static std::optional<QSet<QString>> validTaskIds(const std::optional<JsonArray>& answer);
    // The task ids a node-task load answers; none when the load was refused, given up or gave
    // no list, so the ids known before stay in force.
    static QCoro::Task<std::optional<QSet<QString>>> awaitValidTaskIds(
        QFuture<std::optional<JsonArray>> load);
    static BizTagBinderButtons buttons(const BizTagBinderOptions& options,
                                       const BizTagBinderController& controller);
    static int printableCount(const BizTagList& tags);
    // The tag's name on screen: tag number, card number, id, else "未生成编号".
    static QString tagLabel(const BizTagVo& tag);
    // The compact box: "未绑" / mobile "未绑定", else N + "张".
    static QString compactCountText(int count, bool mobile = false);
    static QString collapsedText(int count);
    // A test for a pending read: the workspace's own test (generation, owner, dialog,
    // interactive) and the controller and tag target as they are now, checked again each
    // time it is asked.
    static std::function<bool()> capture(std::function<bool()> workspaceCurrent,
                                         std::function<const BizTagBinderController*()> controllerNow,
                                         std::function<BizTagBinderTarget()> targetNow);
    // The split source's amounts: "原数量 Q  ·  剩余 R", with "  ·  超出 E" when the split
    // takes more than the tag holds; the mobile line has single spaces round the dot.
    static QString splitAmountsLine(const std::optional<Decimal>& original,
                                    const std::optional<Decimal>& remaining, bool excess,
                                    const std::optional<Decimal>& excessNumber, bool mobile);
    // Number of the tag's quantity in plain decimal text, "-" when absent.
    static QString numberText(const std::optional<Decimal>& number);
};

// Runs callbacks to the form and redraws outside the current call stack: each action is
// queued once; with coalescing, at most one redraw waits at a time. Actions queued by a
// dead runner never run.
class BizTagDeferredRunner : public QObject {
    Q_OBJECT
public:
    explicit BizTagDeferredRunner(QObject* parent = nullptr) : QObject(parent) {}

    // `stillWanted` is asked when the queued action is about to run.
    void run(std::function<void()> action, bool coalesce = false, std::function<bool()> stillWanted = {});
    bool redrawPending() const { return _redrawPending; }

private:
    bool _redrawPending = false;
};
