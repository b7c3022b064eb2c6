#pragma once

#include "components/desktop/product/node/node_form/node_form_logic.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AsyncCommonDialogButton;
class ItemVo;
class NodeVo;
class ProductViewState;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The editor's save callback as the forms await it: true when the editor stored the node.
using NodeFormSaveHandler = std::function<QCoro::Task<bool>(std::shared_ptr<NodeVo>)>;
// The callback-style save of the node type registry, awaited.
NodeFormSaveHandler nodeFormSaveHandler(
    std::function<void(std::shared_ptr<NodeVo>, std::function<void(bool)>)> callback);

// What every node form is given.
struct NodeFormArgs {
    ProductViewState* viewState = nullptr;
    // The node to modify; none to add one.
    std::shared_ptr<NodeVo> node;
    NodeFormSaveHandler onSaved;
    // The editor's pending creation, for the title's verb.
    std::optional<NodeFormCreationIntent> intent;
};

namespace node_form {

// A deep copy through the node's JSON.
std::shared_ptr<NodeVo> copyNode(const NodeVo& node);
// The variant map of the node's attribute values from the app's "attriVal" dictionary.
VariantMap variantMapFromApp(const NodeVo& node);
bool hasRight(const QString& right);
// The scheduling fields the tenant shows.
std::vector<QumProcessField> visibleQumFields();
// Whether the form may still apply a read: mounted and, inside a workspace dialog, that
// dialog alive.
bool formAlive(const QPointer<QWidget>& form);

}  // namespace node_form

// A required control with the line for its message under it.
class NodeFormField : public QWidget {
    Q_OBJECT
public:
    NodeFormField(QWidget* control, std::function<bool()> hasValue, QWidget* parent = nullptr);
    // Shows "此字段为必填项" when the control holds no value; false then.
    bool validate();
    QString errorText() const;
    QWidget* control() const { return _control; }

private:
    QWidget* _control;
    std::function<bool()> _hasValue;
    QLabel* _error;
};

// A block of form rows followed by a gap of 12.
class NodeFormGroup : public QWidget {
    Q_OBJECT
public:
    explicit NodeFormGroup(QWidget* parent = nullptr);
    // Adds a row of one or two labelled controls (a null control leaves its half empty).
    void addPair(QWidget* left, QWidget* right = nullptr);
    void addRow(QWidget* row);

private:
    QVBoxLayout* _rows;
};

// "应用于变体": one attribute-value picker per main attribute of the product.
class NodeVariantSelector : public QWidget {
    Q_OBJECT
public:
    NodeVariantSelector(std::shared_ptr<ItemVo> product, node_form::VariantMap* variants, double labelWidth,
                        QWidget* parent = nullptr);
    bool isEmptyRow() const { return _empty; }

private:
    bool _empty = true;
};

// The dialog frame of every node form: the title with the type's icon and label, the scrolled
// content and the save button whose sequence validates, writes the variant ids, runs the
// pre-save hook and hands the node to the save handler.
class BasicNodeForm : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::shared_ptr<ItemVo> product;
        std::shared_ptr<NodeVo> node;
        node_form::VariantMap* variants = nullptr;
        std::optional<QString> addVerb;
        std::function<void()> preSave;
        std::function<QCoro::Task<bool>(std::shared_ptr<NodeVo>)> saveHandler;
        double maxWidth = 900;
    };
    explicit BasicNodeForm(Config config, QWidget* parent = nullptr);

    // The rows under the title; replaces the earlier content.
    void setContent(QWidget* content);
    QWidget* content() const { return _content; }
    // A check the save runs (each shows its own message).
    void addValidator(std::function<bool()> check);
    void clearValidators() { _validators.clear(); }
    std::vector<std::function<bool()>> takeValidators() { return std::exchange(_validators, {}); }
    void setMaxWidth(double width);

    QString titleText() const;
    QLabel* titleLabel() const { return _title; }
    AsyncCommonDialogButton* saveButton() const { return _button; }
    QScrollArea* scrollArea() const { return _scroll; }
    // The save sequence; true when the dialog completed with the node.
    QCoro::Task<bool> save();

Q_SIGNALS:
    // The save handler stored the node; the dialog completes with it.
    void completed(std::shared_ptr<NodeVo> node);

private:
    Config _config;
    std::vector<std::function<bool()>> _validators;
    QLabel* _icon;
    QLabel* _title;
    QScrollArea* _scroll;
    QWidget* _content = nullptr;
    AsyncCommonDialogButton* _button;
};

// A labelled control of a node form (label width given).
QWidget* nodeFormLabeled(const QString& label, QWidget* control, double width, bool required,
                         QWidget* parent);
