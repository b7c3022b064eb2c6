#pragma once

#include "components/desktop/product/biz_tag_read_input.h"
#include "components/desktop/product/editor_interaction/node_editor_interaction.h"
#include "components/desktop/product/editor_interaction/node_import.h"
#include "components/desktop/product/state/editor_graph_projection.h"
#include "model/biz/order_vo.h"
#include "model/biz/stock_summary_vo.h"
#include "model/biz/task_vo.h"
#include "model/sys/common_message.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class ItemOrderCarrier;
class NodeCanvasMutationController;
struct NodeCanvasMutationHandle;
class ItemVo;
class NodeVo;
class StockVo;

// One column of the table style.
struct TableColumnDef {
    QString title;
    double width = 0;
    bool expand = false;
};

// What the view state needs from outside; app() wires the app's client, rights,
// dictionaries, toasts and preferences.
struct ProductViewPorts {
    std::function<QCoro::Task<std::optional<JsonObject>>(QString path)> load;
    std::function<QCoro::Task<std::optional<JsonArray>>(QString path)> loadList;
    std::function<bool(const QString& right)> hasResource;
    std::function<std::shared_ptr<ItemVo>(const QString& itemId)> findItem;
    std::function<void(const QString& text)> infoToast;
    std::function<void(const QString& text)> errorToast;
    std::function<std::optional<qint64>(const QString& key)> readPreference;
    std::function<void(const QString& key, qint64 value)> writePreference;
    // The structure writes: parameters in the query of a POST, or a JSON body.
    std::function<QCoro::Task<CommonMessage>(QString path, JsonObject parame)> postByUrl;
    std::function<QCoro::Task<CommonMessage>(QString path, JsonValue body)> doSave;
    std::function<void(const QString& text)> warningToast;
    // The import confirmation with its mode choice; the reply, or none when cancelled.
    std::function<QCoro::Task<std::optional<CommonMessage>>(std::shared_ptr<NodeImportRequest> request)>
        confirmImport;
    // The edit animation's timers; the system clock when none.
    AppClock* clock = nullptr;

    static ProductViewPorts app();
};

struct ProductViewStateOptions {
    std::optional<QString> initItemId;
    int initialMode = 0;
    std::optional<std::vector<OrderVo>> orderList;
    std::optional<QString> initCurNodeId;
    std::optional<QString> initFocusBatchId;
    std::optional<QString> initFocusBatchCode;
    std::optional<QString> initFocusBatchEventId;
};

// The one state of a product view: open products, mode, layout preferences, selection,
// loading, the graph's projection and the stock totals. Every element of the view reads it
// and follows `changed`.
class ProductViewState : public QObject, public BizTagReadInputView {
    Q_OBJECT
public:
    using BeforeApply = std::function<QCoro::Task<>()>;
    using NodeTest = std::function<bool(const NodeVo&)>;
    using WaitingSelectCallback = std::function<void(std::shared_ptr<NodeVo>)>;

    static inline const QString kAlignmentKey = QStringLiteral("product_view_state_alignment");
    static inline const QString kCardSizeStyleKey = QStringLiteral("product_view_state_cardSizeStyle");
    static constexpr int kMaxOpenItems = 12;

    explicit ProductViewState(ProductViewStateOptions options = {},
                              ProductViewPorts ports = ProductViewPorts::app(), QObject* parent = nullptr);
    ~ProductViewState() override;

    static const std::vector<TableColumnDef>& productionTableColumns();
    static const std::vector<TableColumnDef>& structureTableColumns();

    // ---- fields
    int mode() const { return _mode; }
    int alignment() const { return _alignment; }
    int cardSizeStyle() const { return _cardSizeStyle; }
    bool sidebarVisible() const { return _sidebarVisible; }
    const std::vector<std::shared_ptr<ItemVo>>& itemList() const { return _itemList; }
    const std::shared_ptr<ItemVo>& curItemVo() const { return _curItemVo; }
    const std::optional<QString>& focusBatchId() const { return _focusBatchId; }
    const std::optional<QString>& focusBatchCode() const { return _focusBatchCode; }
    const std::optional<QString>& focusBatchTargetNodeId() const { return _focusBatchTargetNodeId; }
    const std::optional<QString>& focusBatchEventId() const { return _focusBatchEventId; }
    ItemOrderCarrier* itemOrderCarrier() const { return _itemOrderCarrier.get(); }
    void setItemOrderCarrier(std::unique_ptr<ItemOrderCarrier> carrier);
    bool loading() const { return _loading; }
    const std::shared_ptr<NodeVo>& curNodeVo() const { return _curNodeVo; }
    const std::optional<TaskVo>& curTaskVo() const { return _curTaskVo; }
    const std::shared_ptr<NodeVo>& waitingStockVo() const { return _waitingStockVo; }
    const NodeTest& nodeTest() const { return _nodeTest; }
    bool isWaitingSelect() const { return bool(_waitingSelectCallback); }
    const std::optional<QString>& locateNodeId() const { return _locateNodeId; }
    int locateRequestCount() const { return _locateRequestCount; }
    bool operationPreviewing() const { return _operationPreviewing; }
    const std::vector<StockSummaryVo>& stockSummaries() const { return _stockSummaries; }
    bool stockSummaryLoaded() const { return _stockSummaryLoaded; }
    bool stockSummaryLoading() const { return _stockSummaryLoading; }
    bool stockSummaryVisible() const { return _stockSummaryVisible; }
    const QSet<QString>& pasteNodeIds() const { return _pasteNodeIds; }
    bool isWatingPasteNode(const QString& nodeId) const {
        return _pasteMode && _pasteNodeIds.contains(nodeId);
    }
    bool isDisposed() const { return _disposed; }
    bool hasRight(const QString& right) const { return _ports.hasResource && _ports.hasResource(right); }
    // Whether a write's result for the product may still be applied to this view.
    bool canApplyMutationResult(const QString& itemId) const;

    // ---- open products
    void setItemVo(std::shared_ptr<ItemVo> item);
    QCoro::Task<> openItemVo(std::shared_ptr<ItemVo> item, std::optional<QString> nodeId) override;
    void limitCurItemVo(const std::shared_ptr<ItemVo>& item);
    void removeItemVo(const std::shared_ptr<ItemVo>& item);
    void cleanItemList(bool retainFirst = true);
    void tabReorder(int oldIndex, int newIndex);

    // ---- modes and preferences
    void setMode(int mode);
    void setAlignment(int alignment);
    void setCardSizeStyle(int style);
    void setSidebarVisible(bool visible);

    // ---- selection
    void setCurNodeVo(std::shared_ptr<NodeVo> node);
    void setCurTaskVo(std::optional<TaskVo> task);
    std::optional<TaskVo> getVisibaleTaskVo(const QString& nodeId) const;
    void setFocusBatchId(const std::optional<QString>& batchId, const std::optional<QString>& batchCode,
                         const std::optional<QString>& eventNodeId,
                         const std::optional<QString>& targetNodeId, NodeTest test = {});
    void setWaitingSelectListen(std::shared_ptr<NodeVo> stock, WaitingSelectCallback callback, NodeTest test);
    // The pick of a node while waiting; false when it does not pass the test.
    bool completeWaitingSelect(const std::shared_ptr<NodeVo>& node);
    void cancelWaitingSelectListen();
    void requestNodeLocate(const QString& nodeId);
    bool isStockSendEnabled() const;

    // ---- canvas transformations
    void setWorkPanelTransformation(const QString& itemId, const QTransform& matrix);
    std::optional<QTransform> getWorkPanelTransformation(const QString& itemId) const;

    // ---- loading
    struct RefreshOptions {
        std::optional<QString> initCurNodeId;
        bool showLoading = true;
        BeforeApply beforeApply;
    };
    QCoro::Task<> refresh(RefreshOptions options);
    QCoro::Task<> refresh() { return refresh(RefreshOptions{}); }
    // The refresh of the view's toolbar and cards, started without waiting.
    void startRefresh(std::optional<QString> initCurNodeId = std::nullopt);

    // After a node operation: selection frozen, the product reloaded silently. The motions
    // of a receipt join once the operation receipts exist.
    QCoro::Task<> previewAndRefresh(BeforeApply beforeApply = {});

    // ---- stock totals
    QCoro::Task<> toggleStockSummary();

    // ---- projection (graph positions)
    const std::vector<ItemVo::NodePath>& completeApplicableNodePaths() const;
    const EditorGraphProjection& currentEditorGraphProjection();
    void parsePosition(const std::optional<QString>& initCurNodeId = std::nullopt);
    bool isNodeEffectivelyVisible(const QString& nodeId);
    bool hasAnyPredecessor(const QString& nodeId) const;
    bool hasRealPredecessor(const QString& nodeId) const;
    qint64 nextRealChildPosition(const QString& nodeId) const;
    QSet<QString> collectCompletePredecessorIds(const QString& nodeId) const;
    // Visible predecessors of the current node that receive distributed stock, mapped to it.
    QHash<QString, QString> visibleDistributedTargetIds();

    // ---- the card input's view
    void setFocusBatchId(const QString& batchId, const std::optional<QString>& batchCode,
                         const std::optional<QString>& nodeId,
                         const std::optional<QString>& targetNodeId) override;
    std::optional<StockVo> currentGraphStock(const QString& nodeId) const override;
    void setCurNodeVo(const StockVo& node) override;
    void refresh(const QString& nodeId) override;
    void refreshFeedbackList() override;

    void dispose();

    // ---- structure editing
    static inline const QString kNodeWriteRight = QStringLiteral("basic_node_w");
    // Without the node write right structure mode is read-only.
    bool mayEditStructure() const { return hasRight(kNodeWriteRight); }
    const NodeEditorInteractionState& editorInteraction() const { return _editorInteraction; }
    NodeCanvasMutationController& canvasMutationController() const { return *_canvasMutationController; }
    const std::optional<QString>& editorRecoveryMessage() const { return _editorRecoveryMessage; }
    const std::optional<QString>& editorRecoveryNodeId() const { return _editorRecoveryNodeId; }
    qint64 nodeMutationEpoch() const { return _nodeMutationEpoch; }

    void startNodeCreation(NodeCreationIntent::Ptr intent);
    void startAssembleConnection(const std::shared_ptr<NodeVo>& node);
    void previewAssembleTarget(const std::shared_ptr<NodeVo>& node);
    void cancelNodeEditorTask();
    void dismissEditorRecovery();
    QCoro::Task<> retryEditorRefresh();

    struct AddNextOptions {
        bool addToNext = true;
        bool addToSingle = false;
    };
    QCoro::Task<bool> addNextNode(std::shared_ptr<NodeVo> node, std::optional<QString> baseNodeId,
                                  AddNextOptions options);
    QCoro::Task<bool> addNextNode(std::shared_ptr<NodeVo> node, std::optional<QString> baseNodeId) {
        return addNextNode(std::move(node), std::move(baseNodeId), AddNextOptions{});
    }
    QCoro::Task<bool> addPreNode(std::shared_ptr<NodeVo> node, std::optional<QString> nextNodeId);
    QCoro::Task<bool> addNextRowNode(std::shared_ptr<NodeVo> node);
    QCoro::Task<bool> updateNode(std::shared_ptr<NodeVo> node);
    QCoro::Task<bool> replacePurchaseNode(std::shared_ptr<NodeVo> origin,
                                          std::shared_ptr<NodeVo> replacement);
    // Moves a node among its siblings: -1 up, +1 down.
    QCoro::Task<> toggleNodeOrder(int position, QString nodeId);
    QCoro::Task<bool> submitAssembleConnection();
    QCoro::Task<bool> hidePredecessors(QString nodeId);
    QCoro::Task<bool> restorePredecessors(QString nodeId);
    QCoro::Task<> completeDeletedNodeMutation(bool deep, std::shared_ptr<NodeVo> node);

    enum class HiddenPredecessorEditorAction { hide, restore };
    std::optional<HiddenPredecessorEditorAction> hiddenPredecessorActionFor(const NodeVo& node);
    QSet<QString> restorablePredecessorIds(const QString& nodeId) const;
    bool hasRestorePredecessorConflict(const QString& nodeId);
    bool privatePathHasBranch(const QStringList& nodeIds) const;
    // ---- copy and import
    const std::shared_ptr<NodeVo>& copyNodeVo() const { return _copyNodeVo; }
    bool pasteMode() const { return _pasteMode; }
    void setCopyNode();
    bool isPasteEnabled();
    bool checkPasteTarget();
    NodeImportModeOptions importModeOptions();
    QCoro::Task<> doPasteNode();

    // A write succeeded for a product no longer shown: its open records reload when shown.
    void dropCachedMaterialsOf(const QString& itemId);

Q_SIGNALS:
    void changed();
    // The production feedback table below the view should reload.
    void feedbackListRefreshRequested();

private:
    QCoro::Task<> runRefresh(RefreshOptions options, QString itemId, int mode);
    void retireNodeMutationForSource(const std::optional<QString>& itemId);
    void insertOrSelect(std::shared_ptr<ItemVo> item, bool parseCached);
    void dropCachedMaterials();
    void notify();
    void setEditorInteraction(NodeEditorInteractionState state);
    bool nodeMutationCurrent(qint64 epoch, const QString& itemId,
                             const NodeCreationIntent::Ptr& intent) const;
    QCoro::Task<> finishCanvasMutation(NodeCanvasMutationHandle handle);
    QCoro::Task<> finishCreatedNodeMutation(qint64 epoch, NodeCanvasMutationHandle handle,
                                            NodeCreationIntent::Ptr intent, std::optional<QString> createdId,
                                            QString itemId);
    QCoro::Task<bool> createNode(QString path, JsonObject body, std::shared_ptr<NodeVo> node);
    QCoro::Task<bool> mutateHiddenPredecessor(QString nodeId, QString path);
    QCoro::Task<> holdAfterAnimation(NodeCanvasMutationHandle handle);
    AppClock& clock() const;

    struct PendingRefresh {
        QString itemId;
        int mode = 0;
        QFuture<void> done;
    };

    ProductViewPorts _ports;
    int _mode = 0;
    int _alignment = 0;
    int _cardSizeStyle = 1;
    bool _sidebarVisible = true;
    std::vector<std::shared_ptr<ItemVo>> _itemList;
    std::shared_ptr<ItemVo> _curItemVo;
    QHash<QString, QTransform> _workPanelTransformations;
    std::optional<QTransform> _lastWorkPanelTransformation;
    std::optional<QString> _focusBatchId;
    std::optional<QString> _focusBatchCode;
    std::optional<QString> _focusBatchTargetNodeId;
    std::optional<QString> _focusBatchEventId;
    std::unique_ptr<ItemOrderCarrier> _itemOrderCarrier;
    bool _loading = false;
    std::shared_ptr<NodeVo> _curNodeVo;
    std::optional<TaskVo> _curTaskVo;
    std::shared_ptr<NodeVo> _waitingStockVo;
    WaitingSelectCallback _waitingSelectCallback;
    NodeTest _nodeTest;
    std::optional<EditorGraphProjection> _editorGraphProjection;
    std::optional<QString> _locateNodeId;
    int _locateRequestCount = 0;
    std::optional<PendingRefresh> _pendingRefresh;
    bool _disposed = false;
    qint64 _nodeMutationEpoch = 0;
    NodeEditorInteractionState _editorInteraction;
    std::unique_ptr<NodeCanvasMutationController> _canvasMutationController;
    std::optional<QString> _editorRecoveryMessage;
    std::optional<QString> _editorRecoveryNodeId;
    bool _operationPreviewing = false;
    std::vector<StockSummaryVo> _stockSummaries;
    bool _stockSummaryLoaded = false;
    bool _stockSummaryLoading = false;
    bool _stockSummaryVisible = false;
    int _stockSummaryGeneration = 0;
    QSet<QString> _pasteNodeIds;
    std::shared_ptr<NodeVo> _copyNodeVo;
    std::shared_ptr<ItemVo> _copySourceItemVo;
    bool _pasteMode = false;
};
