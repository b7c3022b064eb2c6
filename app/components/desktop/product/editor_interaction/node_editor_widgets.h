#pragma once

#include "components/desktop/product/editor_interaction/node_canvas_mutation.h"
#include "components/desktop/product/editor_interaction/node_editor_interaction.h"
#include "components/desktop/product/editor_interaction/node_import.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class NodeVo;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;

// The node types a relation may create, one button each ("node-type-" + name).
class NodeTypePicker : public QWidget {
    Q_OBJECT
public:
    NodeTypePicker(const NodeCreationIntent& intent, std::function<void(NodeType)> onSelected,
                   QWidget* parent = nullptr);
};

// The floating actions beside the selected card: the primary actions, the "more" list, or
// the type selection while a creation for this node is being chosen.
class NodeContextActionOverlay : public QFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(NodeCreationRelation)> onCreate;
        std::function<void()> onConnectAssembly;
        std::function<void()> onHistory;  // none: the history action does nothing
        std::function<void(NodeType)> onTypeSelected;
        std::function<void()> onBack;
    };
    NodeContextActionOverlay(Callbacks callbacks, QWidget* parent = nullptr);

    void setInput(std::shared_ptr<NodeVo> node, NodeContextOverlayPlacement placement, bool busy,
                  NodeCreationIntent::Ptr creationIntent);
    bool moreOpen() const { return _moreOpen; }
    // The width the surface is heading to (136, 159 or 224).
    int targetWidth() const;

private:
    void rebuildContent();
    void perform(NodeContextActionType type);
    void resizeTo(int width);

    Callbacks _callbacks;
    std::shared_ptr<NodeVo> _node;
    NodeContextOverlayPlacement _placement;
    bool _busy = false;
    NodeCreationIntent::Ptr _intent;
    bool _moreOpen = false;
    QWidget* _body = nullptr;
    QVariantAnimation* _resize = nullptr;
};

// The confirmation card of an assemble connection.
class NodeAssembleConnectionPanel : public QFrame {
    Q_OBJECT
public:
    struct Input {
        QString sourceName;
        QString targetName;
        std::optional<QString> currentTargetId;
        std::optional<QString> previewTargetId;
        bool submitting = false;
    };
    NodeAssembleConnectionPanel(std::function<void()> onConfirm, std::function<void()> onCancel,
                                QWidget* parent = nullptr);
    void setInput(const Input& input);
    QPushButton* confirmButton() const { return _confirm; }
    QPushButton* cancelButton() const { return _cancel; }

private:
    QLabel* _source = nullptr;
    QLabel* _target = nullptr;
    QPushButton* _confirm = nullptr;
    QPushButton* _cancel = nullptr;
};

// The editor's one-line notice on the canvas: an assemble connection under way, or a saved
// edit missing from the reloaded graph.
class NodeEditorTaskBanner : public QFrame {
    Q_OBJECT
public:
    struct Input {
        QString message;
        bool busy = false;
        std::function<void()> onCancel;
        std::function<void()> onRetry;
        std::function<void()> onDismiss;
    };
    static Input connection(std::function<void()> onCancel, const QString& sourceName, bool submitting);
    static Input recovery(std::function<void()> onDismiss, std::function<void()> onRetry);

    explicit NodeEditorTaskBanner(QWidget* parent = nullptr);
    void setInput(Input input);
    QString message() const;

private:
    Input _input;
    QWidget* _row = nullptr;
};

// The three import modes, each a check box with two lines of description; a mode the
// options forbid is disabled.
class NodeImportModeSelector : public QWidget {
    Q_OBJECT
public:
    NodeImportModeSelector(NodeImportModeOptions options, NodeImportMode mode,
                           std::function<void(NodeImportMode)> onChanged, QWidget* parent = nullptr);
};

// "暂未配置节点" with the button that creates the first part.
class NodeEditorEmptyState : public QWidget {
    Q_OBJECT
public:
    NodeEditorEmptyState(std::function<void()> onCreateFirst, QWidget* parent = nullptr);
};

// Paints the animated cards of a structure change above the canvas, in canvas units mapped
// through the canvas's transform; takes no pointer input.
class NodeCanvasMutationOverlay : public QWidget {
    Q_OBJECT
public:
    struct Geometry {
        QTransform transform;
        double originX = 0;
        double originY = 0;
        double cardWidth = 0;
        double cardHeight = 0;
        double horizontalGap = 0;
        double verticalGap = 0;
    };
    using CardPainter = std::function<void(QPainter& painter, const NodeVo& node, const QRectF& rect)>;

    NodeCanvasMutationOverlay(CardPainter painter, QWidget* parent = nullptr);
    void setTransition(std::optional<NodeCanvasMutationTransition> transition, const Geometry& geometry);
    // The raw progress 0..1 (tests freeze a frame with it).
    void setProgress(double progress);
    double progress() const { return _progress; }
    // The stage: both cells of every visual, grown by 3, in canvas units.
    QRectF stageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF cell(double column, double row) const;

    CardPainter _painter;
    std::optional<NodeCanvasMutationTransition> _transition;
    Geometry _geometry;
    double _progress = 0;
    QVariantAnimation* _animation = nullptr;
};
