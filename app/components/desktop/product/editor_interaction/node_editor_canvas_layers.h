#pragma once

#include "components/desktop/product/editor_interaction/node_editor_dialogs.h"
#include "components/desktop/product/editor_interaction/node_editor_widgets.h"
#include "components/desktop/product/node/node_card_style.h"

#include <QObject>
#include <QPointer>
#include <QTransform>
#include <functional>

class ProductViewState;
class QWidget;

// The structure editor's layers over the canvas: the edit animation, the context actions of
// the current node, the task banner, the connection panel and the input blocker while a
// write is saved. Everything is derived again at each update from the view state and the
// canvas geometry.
class NodeEditorCanvasLayers : public QObject {
    Q_OBJECT
public:
    struct Geometry {
        QTransform transform;  // canvas units to viewport
        NodeCardSize size;
        double originX = 0;
        double topInset = 0;
        QSizeF visibleViewport;
        bool cardsShown = false;  // structure mode with horizontal or vertical cards
    };

    NodeEditorCanvasLayers(ProductViewState& state, QWidget* host, std::function<Geometry()> geometry,
                           NodeCanvasMutationOverlay::CardPainter cardPainter,
                           NodeEditorDialogPorts ports = NodeEditorDialogPorts::app());

    void update();

    NodeCanvasMutationOverlay* mutationOverlay() const { return _mutation; }
    NodeContextActionOverlay* contextOverlay() const { return _context; }
    NodeEditorTaskBanner* banner() const { return _banner; }
    NodeAssembleConnectionPanel* connectionPanel() const { return _panel; }
    QWidget* blocker() const { return _blocker; }

private:
    QRectF viewportRect(const NodeVo& node, const Geometry& g) const;

    ProductViewState& _state;
    QPointer<QWidget> _host;
    std::function<Geometry()> _geometry;
    NodeEditorDialogPorts _ports;
    NodeCanvasMutationOverlay* _mutation = nullptr;
    NodeContextActionOverlay* _context = nullptr;
    NodeEditorTaskBanner* _banner = nullptr;
    NodeAssembleConnectionPanel* _panel = nullptr;
    QWidget* _blocker = nullptr;
};
