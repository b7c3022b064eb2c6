#pragma once

#include "model/sys/common_message.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AsyncCommonDialogButton;
class InputUnitNumber2;
class NodeVo;
class QLabel;

// What the composition-count dialog reaches outside itself; app() posts through the shared
// client and closes the workspace dialog around the form.
struct AssembleNumberFormPorts {
    std::function<QCoro::Task<CommonMessage>(QString path, JsonObject parame)> post;
    std::function<void(QWidget* form, QVariant result)> close;
    static AssembleNumberFormPorts app();
};

// "修改组成数": how much of a node goes into one unit of its successor, in a unit of the
// node's chain. Saving posts the link's new count and closes with true; a refused save keeps
// the dialog open for another try.
class AssembleNumberForm : public QWidget {
    Q_OBJECT
public:
    // `number` is the count the label shows, `baseNum` what the label sends along (the
    // successor's unit quantity).
    AssembleNumberForm(std::shared_ptr<NodeVo> node, std::optional<Decimal> number, Decimal baseNum,
                       AssembleNumberFormPorts ports = AssembleNumberFormPorts::app(),
                       QWidget* parent = nullptr);

    // Validates and posts; true when the server took it.
    QCoro::Task<bool> submit();

    InputUnitNumber2* input() const { return _input; }
    QLabel* fieldLabel() const { return _label; }
    QLabel* errorLabel() const { return _error; }
    // The weight hint; null for a node counted in pieces.
    QLabel* hint() const { return _hint; }
    AsyncCommonDialogButton* buttons() const { return _buttons; }
    const std::optional<Decimal>& number() const { return _number; }
    const std::optional<QString>& connectUnitId() const { return _connectUnitId; }

private:
    std::shared_ptr<NodeVo> _node;
    Decimal _baseNum;
    AssembleNumberFormPorts _ports;
    std::optional<Decimal> _number;
    std::optional<QString> _connectUnitId;
    InputUnitNumber2* _input = nullptr;
    QLabel* _label = nullptr;
    QLabel* _error = nullptr;
    QLabel* _hint = nullptr;
    AsyncCommonDialogButton* _buttons = nullptr;
};
