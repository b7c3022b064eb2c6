#include "components/desktop/product/editor_interaction/assemble_number_form.h"

#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "dao/common_dao.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/node_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/debug_print.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

JsonValue assembleNumberFormText(const std::optional<QString>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

JsonValue assembleNumberFormDecimal(const Decimal& value) {
    return JsonValue(*JsonNumber::fromText(value.toString()));
}

}  // namespace

AssembleNumberFormPorts AssembleNumberFormPorts::app() {
    AssembleNumberFormPorts ports;
    ports.post = [](QString path, JsonObject parame) {
        return CommonDao::postByUrl(std::move(path), std::move(parame));
    };
    ports.close = [](QWidget* form, QVariant result) { completeWorkspaceControl(form, result); };
    return ports;
}

AssembleNumberForm::AssembleNumberForm(std::shared_ptr<NodeVo> node, std::optional<Decimal> number,
                                       Decimal baseNum, AssembleNumberFormPorts ports, QWidget* parent)
    : QWidget(parent)
    , _node(std::move(node))
    , _baseNum(std::move(baseNum))
    , _ports(std::move(ports))
    , _number(std::move(number)) {
    setObjectName(QStringLiteral("assemble-number-form"));
    setWindowTitle(QStringLiteral("修改组成数"));
    setMaximumWidth(400);
    LocalUnitBloc& units = BlocProvider::of(parent).unitBloc();
    _connectUnitId = _node->connectUnitId ? _node->connectUnitId : _node->unitId;
    const std::shared_ptr<NodeVo> successor = _node->nextNode.lock();
    const std::shared_ptr<UnitVo> successorUnit = successor ? units.unit(successor->unitId) : nullptr;
    const bool weighed = units.getUnitType(_node->unitId) == QStringLiteral("W");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(12);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("修改组成数");
    column->addWidget(new CommonDialogTitle(std::move(title), this));

    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    _label = new QLabel(QStringLiteral("每 ") + (successorUnit ? successorUnit->vname() : QString()) +
                            QStringLiteral(" 组成数： "),
                        this);
    _label->setObjectName(QStringLiteral("assemble-number-label"));
    row->addWidget(_label, 0, Qt::AlignTop);
    InputUnitNumberConfig config;
    config.amount = _number;
    config.unitId = _connectUnitId;
    // Only the units of the node's own chain make sense for a count of the node.
    config.chainUnitId = _node->unitId;
    config.isRequired = true;
    config.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        _number = amount;
        _connectUnitId = unitId;
        if (_number)
            _error->clear();
    };
    _input = new InputUnitNumber2(std::move(config), this);
    _input->setObjectName(QStringLiteral("assemble-number-input"));
    row->addWidget(_input, 1);
    column->addLayout(row);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("assemble-number-error"));
    _error->setStyleSheet(QStringLiteral("color:#E84D37;"));
    column->addWidget(_error);
    if (weighed) {
        _hint = new QLabel(QStringLiteral("ⓘ 组成数请包含损耗，按实际投料重量填写。"), this);
        _hint->setObjectName(QStringLiteral("assemble-number-hint"));
        _hint->setWordWrap(true);
        _hint->setStyleSheet(QStringLiteral("color:#667085;"));
        column->addWidget(_hint);
    }

    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = QStringLiteral("确定");
    buttons.onSubmit = [this]() -> QCoro::Task<> {
        auto task = submit();
        co_await std::move(task);
    };
    _buttons = new AsyncCommonDialogButton(std::move(buttons), this);
    _buttons->setObjectName(QStringLiteral("assemble-number-buttons"));
    column->addWidget(_buttons);
}

QCoro::Task<bool> AssembleNumberForm::submit() {
    if (!_number) {
        _error->setText(QStringLiteral("此字段为必填项"));
        co_return false;
    }
    _error->clear();
    JsonObject parame;
    parame.insert(QStringLiteral("curNodeId"), assembleNumberFormText(_node->id));
    parame.insert(QStringLiteral("nextNodeId"), assembleNumberFormText(_node->nextNodeId));
    parame.insert(QStringLiteral("number"), assembleNumberFormDecimal(*_number));
    parame.insert(QStringLiteral("baseNum"), assembleNumberFormDecimal(_baseNum));
    parame.insert(QStringLiteral("connectUnitId"), assembleNumberFormText(_connectUnitId));
    QPointer<AssembleNumberForm> self(this);
    CommonMessage reply(false, QString());
    try {
        auto post = _ports.post(QStringLiteral("basic/item_node/w/connect_change.do"), std::move(parame));
        reply = co_await std::move(post);
    } catch (...) {
        // The shared request handling has shown the failure; the dialog stays for another try.
        debugPrint(QStringLiteral("修改组成数失败：") + describeError(std::current_exception()));
        co_return false;
    }
    if (reply.success && self && self->_ports.close)
        self->_ports.close(self, QVariant(true));
    co_return reply.success;
}
