#pragma once

#include "model/sys/common_message.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <functional>
#include <optional>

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

private:
    void rebuild();

    ProductViewState& _state;
    ProductButtonPanelPorts _ports;
    int _builtMode = -1;
    ProductButtonPanel* _production = nullptr;
    QWidget* _body = nullptr;
};
