#pragma once

#include <QString>
#include <functional>
#include <memory>

class BasicNodeForm;
class NodeVo;
class QWidget;

// The descriptive fields the node forms share, each writing into the working node.
namespace node_form_fields {

struct Options {
    double labelWidth = 100;
    bool nameRequired = true;
    QString nameLabel = QStringLiteral("节点名称");
    bool partNameRequired = false;
    bool unitRequired = false;
    // The managed area's label and type filter (empty: every type); quick add of areas.
    QString areaLabel = QStringLiteral("所属车间");
    QString areaType = QStringLiteral("W");
    bool areaQuickAdd = false;
    // Runs after each change of the name (the process table shows it for unnamed steps).
    std::function<void()> onNameChanged;
};

QWidget* name(const std::shared_ptr<NodeVo>& node, const Options& options, BasicNodeForm* frame,
              QWidget* parent);
QWidget* picture(const std::shared_ptr<NodeVo>& node, const Options& options, QWidget* parent);
QWidget* partName(const std::shared_ptr<NodeVo>& node, const Options& options, BasicNodeForm* frame,
                  QWidget* parent);
QWidget* unit(const std::shared_ptr<NodeVo>& node, const Options& options, BasicNodeForm* frame,
              QWidget* parent);
QWidget* managedArea(const std::shared_ptr<NodeVo>& node, const Options& options, BasicNodeForm* frame,
                     QWidget* parent);
QWidget* singleWeight(const std::shared_ptr<NodeVo>& node, const Options& options, QWidget* parent);
QWidget* timeWeight(const std::shared_ptr<NodeVo>& node, const Options& options, QWidget* parent);
QWidget* memo(const std::shared_ptr<NodeVo>& node, const Options& options, QWidget* parent);

}  // namespace node_form_fields
