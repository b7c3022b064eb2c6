#pragma once

#include "components/desktop/data_table/table_row_button.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class NodeVo;
class QPushButton;
class StockAllocationVo;

// A node type's small badge; nothing for an unknown type.
QWidget* makeGetNodeInfo(const std::optional<QString>& nodeType, QWidget* parent);
// The node's name line, one line with an ellipsis.
QWidget* makeGetNodeStockId(const NodeVo* node, QWidget* parent);
// The badge and "partName-name" of a material row.
QWidget* makeGetProductFormsName(const NodeVo& node, QWidget* parent);

// The node cell of a movement row: its own node and its related node (return types list the
// related one first), with a link mark beside two lines and the managed areas as tooltip.
class NodeTarget : public QWidget {
    Q_OBJECT
public:
    explicit NodeTarget(const StockAllocationVo& allocation, QWidget* parent = nullptr);
    // The name lines shown, in order.
    QStringList lineTexts() const { return _lines; }
    bool linkShown() const { return _link; }

private:
    QStringList _lines;
    bool _link = false;
};

// The child with a tooltip naming the creator and the creation time.
class ShowCreateInfo : public QWidget {
    Q_OBJECT
public:
    ShowCreateInfo(const std::optional<QString>& createUserId, std::optional<bool> createByAi,
                   const std::optional<QString>& createDate, QWidget* child, QWidget* parent = nullptr);
};

// "已关联" for a task reference that is not blank, with its action; else a grey "-".
class AllocationTaskStatusTag : public QWidget {
    Q_OBJECT
public:
    AllocationTaskStatusTag(const std::optional<QString>& taskId, std::function<void()> onTap,
                            QWidget* parent = nullptr);
    QPushButton* link() const { return _link; }
    QString shownText() const;

private:
    QPushButton* _link = nullptr;
};

// The feedback button: label, then "已填" in green or "未填" in amber.
class AllocationFeedbackStatusAction : public QPushButton {
    Q_OBJECT
public:
    AllocationFeedbackStatusAction(const QString& label, bool filled, std::function<void()> onPressed,
                                   QWidget* parent = nullptr);
};

// The last cell of the all-records and production lists: with feedback, the feedback button
// above a compact "更多" menu of every action; else the row's action bar with one link.
class AllocationFeedbackActionColumn : public QWidget {
    Q_OBJECT
public:
    AllocationFeedbackActionColumn(bool showFeedback, const QString& label, bool filled,
                                   std::function<void()> onFeedback, QList<RowButtonItem> actions,
                                   QWidget* parent = nullptr);
    AllocationFeedbackStatusAction* feedbackButton() const { return _feedback; }
    TableRowMoreButton* compactMore() const { return _more; }
    TableRowButton* rowButtons() const { return _row; }

private:
    AllocationFeedbackStatusAction* _feedback = nullptr;
    TableRowMoreButton* _more = nullptr;
    TableRowButton* _row = nullptr;
};
