#pragma once

#include "components/common/tag/physical_batch_route_selector_controller.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class MatBatchVo;
class SelectBox;
struct SelectBoxConfig;
struct SelectBoxItem;

struct SelectPhysicalBatchRouteConfig {
    QString nodeId;
    // The product of a batch created here; none: no batch can be created.
    std::optional<QString> itemId;
    // Given by the form; none: the route is loaded from the server.
    std::optional<QStringList> routeNodeIds;
    // Chosen before; restored by the first load while the field is empty.
    std::optional<QString> batchId;
    std::function<void(const std::shared_ptr<MatBatchVo>&)> onChanged;
    bool required = false;
    QString placeholder;
    bool allowBatchEdit = false;
    // Called once, before the first search.
    std::function<void()> onInit;
    // The route, candidate and batch loads; the ordinary server calls when none.
    std::optional<PhysicalBatchRouteSelectorController::Services> services;
    PhysicalBatchRouteSelectorController::Filter batchFilter;
    // The batch dialog over `context`: a new batch record (without id) or the chosen one;
    // the saved batch, or none when it was closed without saving. Without it no batch
    // is created or edited here.
    std::function<QCoro::Task<std::shared_ptr<MatBatchVo>>(QWidget* context,
                                                           std::shared_ptr<MatBatchVo> batch)>
        batchDialog;
};

// Picks the batch goods enter a node with, among the batches of the node's physical batch
// route: searched on the server as the user types (after a pause), the earlier choice
// restored when the form opens, a retry after a failed load, and rows that create or edit a
// batch. A later change of the node (or of its given route) starts over on the new route.
class SelectPhysicalBatchRoute : public QWidget {
    Q_OBJECT
public:
    using Batch = std::shared_ptr<MatBatchVo>;
    using Batches = PhysicalBatchRouteSelectorController::Batches;
    static constexpr std::chrono::milliseconds kDebounce{250};

    SelectPhysicalBatchRoute(SelectPhysicalBatchRouteConfig config, AppClock& clock,
                             QWidget* parent = nullptr);
    explicit SelectPhysicalBatchRoute(SelectPhysicalBatchRouteConfig config, QWidget* parent = nullptr);
    ~SelectPhysicalBatchRoute() override;

    void setConfig(SelectPhysicalBatchRouteConfig config);
    SelectBox* selectBox() const { return _box; }
    const Batch& chosen() const { return _chosen; }
    const Batches& candidates() const { return _candidates; }
    bool loading() const { return _loading; }
    bool loadFailed() const { return _loadFailed; }

private:
    void makeSelector();
    SelectBoxConfig boxConfig();
    void rebuild();
    QList<SelectBoxItem> items() const;
    QList<SelectBoxItem> controlItems();
    std::optional<QString> initialAmountText(const MatBatchVo& batch) const;
    void search(QString text);
    void scheduleSearch(const QString& text);
    void onPicked(const SelectBoxItem& item);
    void onListVisibility(bool open);
    void clear();
    void retry();
    void setFieldText(const QString& text);

    SelectPhysicalBatchRouteConfig _config;
    AppClock& _clock;
    // Shared with the searches in flight, which may outlive a replaced selector.
    std::shared_ptr<PhysicalBatchRouteSelectorController> _selector;
    std::unique_ptr<AppTimer> _debounce;
    SelectBox* _box = nullptr;
    Batches _candidates;
    Batch _chosen;
    bool _loadFailed = false;
    bool _loading = true;
    bool _restorePending = true;
};

struct SelectInventoryBatchConfig {
    QString nodeId;
    std::optional<QString> itemId;
    std::optional<QStringList> routeNodeIds;
    std::optional<QString> batchId;
    std::function<void(const std::shared_ptr<MatBatchVo>&)> onChanged;
    // The host's batch dialog (see SelectPhysicalBatchRouteConfig::batchDialog).
    std::function<QCoro::Task<std::shared_ptr<MatBatchVo>>(QWidget* context,
                                                           std::shared_ptr<MatBatchVo> batch)>
        batchDialog;
};

// The batch of an inventory surplus: any batch of the node's route, created or corrected
// here when needed.
class SelectInventoryBatch : public QWidget {
    Q_OBJECT
public:
    SelectInventoryBatch(SelectInventoryBatchConfig config, AppClock& clock, QWidget* parent = nullptr);
    explicit SelectInventoryBatch(SelectInventoryBatchConfig config, QWidget* parent = nullptr);

    void setConfig(SelectInventoryBatchConfig config);
    SelectPhysicalBatchRoute* picker() const { return _picker; }
    static SelectPhysicalBatchRouteConfig routeConfig(SelectInventoryBatchConfig config);

private:
    SelectPhysicalBatchRoute* _picker;
};
