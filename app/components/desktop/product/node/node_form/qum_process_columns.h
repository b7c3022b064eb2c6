#pragma once

#include "components/desktop/common/form_table.h"
#include "components/desktop/product/node/node_form/node_form_logic.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class BaseProcessVo;
class NodeVo;

// The scheduling columns of a node form's process table: the tenant's visible fields after
// the eleven base columns, their editors (on a group's first row only), and the note on
// configured fields that are hidden.
class QumProcessColumns {
public:
    QumProcessColumns(std::vector<QumProcessField> visible, double scale = 1);
    // Reads the tenant setting; the text scale is 1.
    static QumProcessColumns fromApp();

    const std::vector<QumProcessField>& visible() const { return _visible; }
    double scale() const { return _scale; }
    // The base columns with their fixed widths, then one column per visible field.
    QList<TableColumn> columns(const QStringList& baseHeaders) const;
    double tableWidth() const { return node_form::tableWidth(_visible, _scale); }
    // The dialog width on the primary screen.
    double dialogWidth() const;
    // The cells of the visible fields for one row: editors on a group's first row, "同组" else.
    QList<QWidget*> cells(const NodeFormSteps& steps, const std::shared_ptr<BaseProcessVo>& step, int index,
                          const std::function<void()>& onChange, QWidget* parent) const;
    // The information icon over the configured hidden fields; null when none.
    QWidget* hiddenInfo(const NodeFormSteps& steps, QWidget* parent) const;
    // The editor of one field for the step's group.
    static QWidget* editor(QumProcessField field, const NodeFormSteps& steps,
                           const std::shared_ptr<BaseProcessVo>& step, double scale,
                           const std::function<void()>& onChange, QWidget* parent);

private:
    std::vector<QumProcessField> _visible;
    double _scale;
};

// The resource fields of a single-process node (cutting, inspection): they write into the
// first step's override; reading the block gives the node a step when it has none.
class SingleProcessResourceFields : public QWidget {
    Q_OBJECT
public:
    SingleProcessResourceFields(std::shared_ptr<NodeVo> node, std::vector<QumProcessField> visible,
                                std::function<void()> onChange, QWidget* parent = nullptr);
    // The node's first step, made when missing.
    static std::shared_ptr<BaseProcessVo> ensureFirstStep(NodeVo& node);

private:
    std::shared_ptr<NodeVo> _node;
};
