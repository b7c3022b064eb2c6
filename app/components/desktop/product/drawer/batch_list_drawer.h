#pragma once

#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/data_table/conditions/condition_builder.h"
#include "components/desktop/product/drawer/batch_detail_drawer.h"
#include "components/desktop/product/drawer/batch_list_logic.h"
#include "model/sys/common_message.h"
#include "model/sys/common_page.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class LocalUnitBloc;
class Pagination;
class ProductViewState;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class SearchDataHolder;

// What the batch list reaches outside the view state; app() wires the app's.
struct BatchListPorts {
    std::function<const LocalUnitBloc*()> units;
    std::function<QCoro::Task<std::vector<std::shared_ptr<MatBatchVo>>>(QStringList ids)> selectByIds;
    std::function<QCoro::Task<CommonPage>(QString path, std::shared_ptr<SearchDataHolder> holder,
                                          CommonPage page)>
        searchPage;
    std::function<QCoro::Task<CommonMessage>(QString path, JsonValue body)> doSave;
    // A business dialog of the drawer's workspace; none when the workspace refused.
    std::function<QCoro::Task<std::optional<QVariant>>(QWidget* context, WorkspaceContentBuilder builder)>
        openDialog;
    std::function<ConditionInputContext()> conditionContext;
    BatchDetailPorts detail;
    AppClock* clock = nullptr;

    static BatchListPorts app();
};

// The "批次列表" drawer: the batches lying in the open product's graph now, or page by page
// every batch that arose at one of its nodes; focuses a batch in the view, opens its detail
// over the view and sets its target.
class BatchListDrawer : public QWidget {
    Q_OBJECT
public:
    BatchListDrawer(ProductViewState& state, BatchListPorts ports = BatchListPorts::app(),
                    QWidget* parent = nullptr);
    ~BatchListDrawer() override;

    // Follows the view: a reloaded product regathers, a batch focused elsewhere is marked.
    void followView();
    void setHistory(bool on);
    QCoro::Task<> selectFromHistory(int page = 1);
    void applyConditions(const QList<ConditionPropPtr>& props);
    void clickBatch(const DrawerBatch& batch);
    void showDrawer(const DrawerBatch& batch);
    QCoro::Task<> openBatchTarget(DrawerBatch batch);

    bool history() const { return _history; }
    const std::vector<DrawerBatch>& currentBatches() const { return _current; }
    // The rows shown now, after the text filter.
    std::vector<DrawerBatch> shownRows() const;
    const CommonPage& page() const { return _page; }
    const std::optional<QString>& focusedBatchId() const { return _focusBatchId; }
    BatchDetialDrawer* detailDrawer() const { return _detail.data(); }
    QLineEdit* searchBox() const { return _search; }
    QToolButton* historyToggle() const { return _toggle; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }

private:
    bool alive() const;
    void collect();
    QCoro::Task<> fillMissingRecords();
    void rebuildRows();
    void removeOverlay();
    QWidget* overlayHost() const;
    bool isCurrent(const QString& id) const;

    ProductViewState& _state;
    BatchListPorts _ports;
    bool _history = false;
    std::optional<QString> _focusBatchId;
    std::vector<DrawerBatch> _current;
    std::vector<DrawerBatch> _shown;
    // The node paths gathered from, held by their nodes: a reload brings new node objects
    // (the product record itself may stay the same), and a closed product frees its own.
    std::optional<std::vector<ItemVo::NodePath>> _nodePaths;
    std::shared_ptr<SearchDataHolder> _holder;
    CommonPage _page;
    int _historyGeneration = 0;
    QLineEdit* _search = nullptr;
    QWidget* _conditions = nullptr;
    QToolButton* _toggle = nullptr;
    QWidget* _listBody = nullptr;
    QVBoxLayout* _list = nullptr;
    Pagination* _pager = nullptr;
    QPointer<BatchDetialDrawer> _detail;
};
