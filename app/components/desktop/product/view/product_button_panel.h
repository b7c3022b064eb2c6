#pragma once

#include "model/sys/common_message.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

class ItemVo;
class ProductViewState;
class QToolButton;
class QPushButton;

// What the production toolbar reaches outside the view state; app() wires the app's.
struct ProductButtonPanelPorts {
    std::function<bool(const QString& right)> hasResource;
    // The signed-in user's "node_process" print templates.
    std::function<QList<JsonObject>()> nodeProcessTemplates;
    // Asks the question and, when confirmed, posts the parameters in the query.
    std::function<QCoro::Task<std::optional<CommonMessage>>(QString path, QString question,
                                                            JsonObject parame)>
        confirmPost;
    // Opens the process-sheet preview of the data address with the templates.
    std::function<void(QWidget* context, QString dataUrl, QList<JsonObject> templates)> openPrint;
    // The card input of the toolbar; none leaves its place empty.
    std::function<QWidget*(ProductViewState& state, QWidget* parent)> tagInput;
    // The material-requirement button; none leaves its place empty.
    std::function<QWidget*(ProductViewState& state, QWidget* parent)> mrpButton;
    // The safety-stock page of a product, calling `saved` after each successful save; none
    // while no such page is available.
    std::function<QWidget*(std::shared_ptr<ItemVo> item, std::function<void()> saved, QWidget* parent)>
        safetyStockPage;
    // Opens a production dialog with the content.
    std::function<void(QWidget* context, std::function<QWidget*(QWidget* parent)> content)> openDialog;
    // The tenant the client's requests carry now.
    std::function<std::optional<qint64>()> currentTenant;

    static ProductButtonPanelPorts app();
};

// The production toolbar: mode switch, node sync, totals, card input, refresh, cache and
// audit, process-sheet print, layout controls and the side panel.
class ProductButtonPanel : public QWidget {
    Q_OBJECT
public:
    ProductButtonPanel(ProductViewState& state, ProductButtonPanelPorts ports, QWidget* parent = nullptr);

    QCoro::Task<> syncConfig();
    QCoro::Task<> cleanCache();
    QCoro::Task<> auditNodeStates();
    void print();
    // "设置安全库存": the product's safety-stock page in a production dialog.
    void openSafetyStock();
    // The address of the process-sheet data.
    QString printDataUrl(const QString& fromNodeId, const QString& targetNodeId) const;

private:
    void rebuild();
    QCoro::Task<> post(QString path, QString question, JsonObject parame);
    JsonArray projectionNodeIds();
    void openPreview(const QString& fromNodeId, const QString& targetNodeId);

    ProductViewState& _state;
    ProductButtonPanelPorts _ports;
    QPushButton* _edit = nullptr;
    QPushButton* _sync = nullptr;
    QPushButton* _summary = nullptr;
    QToolButton* _more = nullptr;
    QToolButton* _print = nullptr;
    QWidget* _printDivider = nullptr;
    QPushButton* _safetyStock = nullptr;
    QToolButton* _sidebar = nullptr;
};

// The framed bar above the canvas: the production toolbar, or in structure mode the
// editor's bar (fully usable unless the editor is submitting).
class ButtonPanel : public QFrame {
    Q_OBJECT
public:
    ButtonPanel(ProductViewState& state, ProductButtonPanelPorts ports = ProductButtonPanelPorts::app(),
                QWidget* parent = nullptr);

    ProductButtonPanel* productionPanel() const { return _production; }

    QWidget* body() const { return _body; }

private:
    void rebuild();
    void applySubmitting();

    ProductViewState& _state;
    ProductButtonPanelPorts _ports;
    int _builtMode = -1;
    ProductButtonPanel* _production = nullptr;
    QWidget* _body = nullptr;
};
