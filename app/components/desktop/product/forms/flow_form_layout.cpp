#include "components/desktop/product/forms/flow_form_layout.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

QWidget* flowFormField(const QString& caption, QWidget* input, bool required, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(box);
    label->setTextFormat(Qt::RichText);
    label->setText((required ? QStringLiteral("<span style=\"color:#F56C6C\">* </span>") : QString()) +
                   caption.toHtmlEscaped());
    label->setStyleSheet(QStringLiteral("color:#606266"));
    layout->addWidget(label);
    input->setParent(box);
    layout->addWidget(input);
    return box;
}

void flowFormReleaseFocus(QWidget* content) {
    QWidget* focused = QApplication::focusWidget();
    if (content && focused && content->isAncestorOf(focused))
        focused->clearFocus();
}

std::vector<std::shared_ptr<StandardBatchVo>> flowFormStockEntries(
    const std::optional<std::vector<StockBatchVo>>& list) {
    std::vector<std::shared_ptr<StandardBatchVo>> out;
    for (const StockBatchVo& entry : list.value_or(std::vector<StockBatchVo>()))
        out.push_back(std::make_shared<StockBatchVo>(entry));
    return out;
}

std::vector<std::shared_ptr<StandardBatchVo>> flowFormStockEntries(const std::vector<StockDistributedVo>& list) {
    std::vector<std::shared_ptr<StandardBatchVo>> out;
    for (const StockDistributedVo& entry : list)
        out.push_back(std::make_shared<StockDistributedVo>(entry));
    return out;
}

FlowFormTitleBar::FlowFormTitleBar(const QString& title, bool withSwitch, bool returnMode,
                                   std::function<void(bool)> onSwitch, QWidget* parent)
    : QWidget(parent), _onSwitch(std::move(onSwitch)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CommonDialogTitle::Config config;
    config.titleView = [this, title](QWidget* host) -> QWidget* {
        auto* row = new QWidget(host);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        _title = new QLabel(title, row);
        _title->setObjectName(QStringLiteral("flowFormTitle"));
        _title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold"));
        line->addWidget(_title);
        return row;
    };
    if (withSwitch) {
        config.extraView = [this, returnMode](QWidget* host) -> QWidget* {
            VMSwitch::Config toggle;
            toggle.value = returnMode;
            toggle.label = QStringLiteral("回退模式");
            toggle.onChanged = [this](bool on) {
                if (_onSwitch)
                    _onSwitch(on);
            };
            _switch = new VMSwitch(std::move(toggle), host);
            _switch->setObjectName(QStringLiteral("flowFormReturnSwitch"));
            return _switch;
        };
    }
    layout->addWidget(new CommonDialogTitle(std::move(config), this));
}

void FlowFormTitleBar::setTitle(const QString& title, bool returnMode) {
    if (_title)
        _title->setText(title);
    if (_switch && _switch->keptValue() != returnMode) {
        VMSwitch::Config toggle;
        toggle.value = returnMode;
        toggle.label = QStringLiteral("回退模式");
        toggle.onChanged = [this](bool on) {
            if (_onSwitch)
                _onSwitch(on);
        };
        _switch->setConfig(std::move(toggle));
    }
}

void FlowFormFrameCoalescer::schedule(std::function<void()> job) {
    if (_pending)
        return;
    _pending = true;
    QPointer<QWidget> owner(_owner);
    QTimer::singleShot(0, _owner, [this, owner, job = std::move(job)] {
        if (!owner)
            return;
        _pending = false;
        job();
    });
}
