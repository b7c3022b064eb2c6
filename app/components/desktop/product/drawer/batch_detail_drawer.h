#pragma once

#include "components/desktop/navigation/workspace_controls.h"
#include "model/biz/mat_batch_vo.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QFrame>
#include <functional>
#include <optional>

class LocalUnitBloc;
class ProductViewState;
class QLabel;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class StockAllocationVo;

// What the batch detail reaches outside itself; app() wires the app's.
struct BatchDetailPorts {
    // GET; the body when the status is 200.
    std::function<QCoro::Task<std::optional<JsonObject>>(QString path)> load;
    // POST without body; the reply's list when the status is 200.
    std::function<QCoro::Task<std::optional<JsonArray>>(QString path)> loadList;
    // The unit dictionary the quantities are written with.
    std::function<const LocalUnitBloc*()> units;
    // Opens a related batch's product focused on the batch; none hides the open buttons.
    std::function<void(QWidget* context, QString itemId, std::optional<QString> nodeId, MatBatchVo batch,
                       WorkspaceControlSourcePtr source)>
        openProduct;
    // "变更记录" of the batch.
    std::function<void(QWidget* context, QString batchId)> openChangeLog;

    static BatchDetailPorts app();
};

// Builds the body shared by the desktop drawer and the mobile page.
namespace batch_detail_view {
struct Options {
    bool mobile = false;
    std::optional<QString> itemId;
    std::optional<QString> selectBatchId;
    bool showAll = false;
    bool loadingAll = false;
};
struct Actions {
    std::function<void(const QString& id, const QString& code, std::optional<QString> eventNodeId,
                       std::optional<QString> targetNodeId)>
        select;
    std::function<void(QString itemId, std::optional<QString> nodeId, MatBatchVo batch)> open;
    std::function<void()> loadAll;
};
// The sections of the batch, top to bottom, into `column`.
void fill(QVBoxLayout* column, QWidget* parent, const MatBatchVo& batch, const LocalUnitBloc& units,
          const Options& options, const Actions& actions);
// The movement line as shown: the optional stock-type label, then the text.
QWidget* movementCard(const StockAllocationVo& record, const LocalUnitBloc& units,
                      const std::optional<QString>& itemId, bool mobile, QWidget* parent);
}  // namespace batch_detail_view

// The side panel of one batch: its figures, related batches, movement records and change
// log. With a close callback it is an overlay that slides in and out and can be closed;
// without one it stands beside the graph for as long as its host lives.
class BatchDetialDrawer : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 350;
    static constexpr int kSlideMs = 300;

    BatchDetialDrawer(MatBatchVo matBatchVo, ProductViewState& viewState, std::optional<QString> itemId = {},
                      std::function<void()> onClose = {}, WorkspaceControlSourcePtr workspaceSource = {},
                      BatchDetailPorts ports = BatchDetailPorts::app(), QWidget* parent = nullptr);
    ~BatchDetialDrawer() override;

    const MatBatchVo& matBatchVo() const { return _matBatchVo; }
    const std::optional<QString>& selectBatchId() const { return _selectBatchId; }
    bool isLoadingAll() const { return _isLoadingAll; }
    bool showAllAllocations() const { return _showAllAllocations; }
    double slide() const { return _slide; }

    void setSelectBatchId(const std::optional<QString>& batchId, const std::optional<QString>& batchCode,
                          const std::optional<QString>& eventNodeId,
                          const std::optional<QString>& targetNodeId);
    QCoro::Task<> loadBatchDetail();
    QCoro::Task<> loadAllAllocations();
    // Slides out, then calls the close callback.
    QCoro::Task<> close();

    QToolButton* closeButton() const { return _close; }
    QToolButton* moreButton() const { return _more; }
    // The texts shown, top to bottom (for checks).
    QStringList shownTexts() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool alive() const;
    WorkspaceControlSourcePtr source() const;
    void rebuild();
    void followView();
    void place();

    MatBatchVo _matBatchVo;
    ProductViewState& _viewState;
    std::optional<QString> _itemId;
    std::function<void()> _onClose;
    WorkspaceControlSourcePtr _workspaceSource;
    BatchDetailPorts _ports;
    std::optional<QString> _selectBatchId;
    bool _isLoadingAll = false;
    bool _showAllAllocations = false;
    double _slide = 0;
    QVariantAnimation* _slider = nullptr;
    QToolButton* _more = nullptr;
    QToolButton* _close = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _body = nullptr;
};
