#pragma once

#include "components/desktop/navigation/workspace_controls.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/order_vo.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class BatchDetialDrawer;
class NodeViewToolbar;
class ProductViewState;
class RoutePageRegistry;
class WorkPanel;
struct ProductViewPorts;

// What the item dialog opens on.
struct ShowItemDialogArgs {
    QString itemId;
    std::optional<QString> initCurNodeId;
    std::optional<QString> focusBatchId;  // none: the id of `matBatchVo`
    std::optional<MatBatchVo> matBatchVo;
    std::optional<std::vector<OrderVo>> orderList;
    int initialMode = 0;
    WorkspaceControlSourcePtr workspaceSource;

    // The arguments as a route's extra value (keys "itemId", "initCurNodeId", "focusBatchId",
    // "matBatchVo" as JSON text, "initialMode") and back.
    QVariantMap toVariant() const;
    static ShowItemDialogArgs fromVariant(const QVariant& value);
};

// The content of the item dialog: the product's node graph with its view toolbar over the
// top-right corner and, for a batch record with an id, the batch drawer at the right. It owns
// its product view state for its whole life.
class ShowItemDialogContent : public QWidget {
    Q_OBJECT
public:
    ShowItemDialogContent(ShowItemDialogArgs args, QSize screen, QWidget* parent = nullptr);
    ShowItemDialogContent(ShowItemDialogArgs args, QSize screen, const ProductViewPorts& ports,
                          QWidget* parent = nullptr);
    ~ShowItemDialogContent() override;

    ProductViewState& state() const { return *_state; }
    WorkPanel* workPanel() const { return _panel; }
    NodeViewToolbar* toolbar() const { return _toolbar; }
    BatchDetialDrawer* drawer() const { return _drawer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(const ProductViewPorts& ports, QSize screen);
    void placeToolbar();

    ShowItemDialogArgs _args;
    std::unique_ptr<ProductViewState> _state;
    QWidget* _canvasBox = nullptr;
    WorkPanel* _panel = nullptr;
    NodeViewToolbar* _toolbar = nullptr;
    BatchDetialDrawer* _drawer = nullptr;
};

// Opens a product's node graph in a large dialog, on a node, a batch or orders. Completes
// when the dialog has closed; a workspace that refuses it ends it at once without a message.
class ShowItemDialog {
public:
    static QCoro::Task<> show(QWidget* context, ShowItemDialogArgs args);
    // The screen "ShowItemDialog": its content built from the route's extra value.
    static void registerRoute(RoutePageRegistry& screens);
};
