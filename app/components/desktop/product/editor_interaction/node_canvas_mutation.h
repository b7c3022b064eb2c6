#pragma once

#include "components/desktop/product/editor_interaction/node_editor_interaction.h"
#include "model/biz/item_vo.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class AppTimer;
class NodeVo;

enum class NodeCanvasMutationVisualRole { entering, exiting, moving };

// One animated card, from one grid cell to another (columns and rows, interpolated).
struct NodeCanvasMutationVisual {
    std::shared_ptr<NodeVo> node;
    double fromColumn = 0;
    double fromRow = 0;
    double toColumn = 0;
    double toRow = 0;
    NodeCanvasMutationVisualRole role = NodeCanvasMutationVisualRole::moving;
};

struct NodeCanvasMutationTransition {
    int id = 0;
    QString itemId;
    std::vector<NodeCanvasMutationVisual> visuals;
};

struct NodeCanvasMutationHandle {
    int id = 0;
    // Completes 300 ms after the transition was published.
    QFuture<void> finished;
};

// Plans, from the rows before the reload, which cards enter, leave and move. Never fails
// on the data: what is missing reads as 0 or yields an empty plan.
class NodeCanvasMutationPlanner {
public:
    using Rows = std::vector<ItemVo::NodePath>;

    static NodeCanvasMutationTransition creation(const NodeCreationIntent& intent, const QString& itemId,
                                                 const Rows& rows, const std::shared_ptr<NodeVo>& created,
                                                 int id);
    static NodeCanvasMutationTransition deletion(bool deep, const QString& itemId, const Rows& rows,
                                                 const std::shared_ptr<NodeVo>& deleted, int id);
    // direction +1 moves down, -1 up.
    static NodeCanvasMutationTransition reordering(int direction, const QString& itemId, const Rows& rows,
                                                   const NodeVo& node, int id);
    static NodeCanvasMutationTransition paste(const Rows& sourcePaths, const NodeVo& copied,
                                              const QString& itemId, const Rows& rows, const NodeVo* target,
                                              bool targetHasRealPredecessor, int id);
};

// Rows of each id and of each id's upstream subtree, memoised per id.
class NodeTreeRowIndex {
public:
    explicit NodeTreeRowIndex(const NodeCanvasMutationPlanner::Rows& rows);
    QList<QString> childIds(const QString& id) const;
    QList<int> subtreeRows(const std::optional<QString>& id);

private:
    QSet<int> collect(const QString& id, QSet<QString>& visiting);

    QHash<QString, QSet<int>> _rowsById;
    QHash<QString, QList<QString>> _childIdsByNextId;
    QHash<QString, QSet<int>> _memo;
};

// Holds the transition the canvas animates now; one per product view.
class NodeCanvasMutationController : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 300;
    static constexpr int kHoldMs = 80;

    explicit NodeCanvasMutationController(AppClock& clock, QObject* parent = nullptr);
    ~NodeCanvasMutationController() override;

    const std::optional<NodeCanvasMutationTransition>& value() const { return _value; }
    int sequence() const { return _sequence; }
    AppClock& clock() const { return _clock; }

    NodeCanvasMutationHandle start(const std::function<NodeCanvasMutationTransition(int id)>& builder);
    // Clears the value only when it is still the transition `id`.
    void complete(int id);

Q_SIGNALS:
    void changed();

private:
    AppClock& _clock;
    int _sequence = 0;
    std::optional<NodeCanvasMutationTransition> _value;
    std::vector<std::unique_ptr<AppTimer>> _timers;
};

// Progress helpers of the overlay: where a visual's card is and how it looks at eased time t.
struct NodeCanvasMutationFrame {
    double column = 0;
    double row = 0;
    double opacity = 1;
    double scale = 1;
    static NodeCanvasMutationFrame at(const NodeCanvasMutationVisual& visual, double t);
    static double easeInOutCubic(double p);
};
