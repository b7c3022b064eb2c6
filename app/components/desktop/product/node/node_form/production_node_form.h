#pragma once

#include "components/desktop/product/node/node_form/node_form_frame.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class BaseProcessVo;
class BasicNodeForm;
class ItemVo;
class NodeVo;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SelectProcessTemplate;
class TextInput;

// The production and assembly node forms: the node's fields, its process template and the
// table of the template's steps in which the node's overrides are edited.
class ProductionNodeForm : public QWidget {
    Q_OBJECT
public:
    enum class Kind { production, assemble };
    ProductionNodeForm(NodeFormArgs args, Kind kind = Kind::production, QWidget* parent = nullptr);
    ~ProductionNodeForm() override;

    // Reads the chosen template's steps for the node again; with onlyBase the overrides keep
    // only their scheduling rules.
    QCoro::Task<> refreshProcess(bool onlyBase = false);
    // The picker's choice (ignored while a read runs).
    void chooseTemplate(const std::optional<QString>& templateId);

    BasicNodeForm* frame() const { return _frame; }
    const std::shared_ptr<NodeVo>& node() const { return _node; }
    const std::optional<NodeFormSteps>& steps() const { return _steps; }
    bool loading() const { return _loading; }
    bool readFailed() const { return _failed; }
    bool empty() const { return _empty; }
    bool priceRight() const { return _priceRight; }
    QWidget* processArea() const { return _processArea; }

Q_SIGNALS:
    // A process read ended (applied or failed).
    void processRead();

private:
    QWidget* buildFields(QWidget* parent);
    QWidget* buildTemplateRow(QWidget* parent);
    void rebuildProcessArea();
    void refreshTemplateRow();
    QList<QWidget*> buildRow(QWidget* parent, const std::shared_ptr<BaseProcessVo>& step, int index);
    QCoro::Task<bool> handleSave(std::shared_ptr<NodeVo> node);

    NodeFormArgs _args;
    Kind _kind;
    std::shared_ptr<ItemVo> _product;
    std::shared_ptr<NodeVo> _node;
    node_form::VariantMap _variants;
    std::optional<NodeFormSteps> _steps;
    bool _loading = false;
    bool _empty = false;
    bool _failed = false;
    bool _priceRight = false;
    BasicNodeForm* _frame = nullptr;
    SelectProcessTemplate* _templatePicker = nullptr;
    QPushButton* _restore = nullptr;
    QWidget* _hiddenInfoHost = nullptr;
    QWidget* _processArea = nullptr;
    QVBoxLayout* _processLayout = nullptr;
};
