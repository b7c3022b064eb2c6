#include "components/desktop/product/forms/flow_form_layout.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/forms/production_report_tags.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>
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

void flowFormClearBody(QWidget* content, QVBoxLayout* body, QWidget* first) {
    flowFormReleaseFocus(content);
    delete first;
    while (QLayoutItem* item = body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

bool flowFormDialogAlive(const QWidget* form) {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(form);
    return !handle || handle->isAlive();
}

AsyncCommonDialogButton* flowFormSubmitButton(QWidget* form, QVBoxLayout* outer, const QString& text,
                                              const QString& name, std::function<QCoro::Task<bool>()> save) {
    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = text;
    buttons.onSubmit = [save = std::move(save)]() -> QCoro::Task<> {
        auto task = save();
        co_await std::move(task);
    };
    auto* button = new AsyncCommonDialogButton(std::move(buttons), form);
    button->setObjectName(name);
    if (outer)
        outer->addWidget(button);
    return button;
}

void flowFormPrintLabelsWithRecord(BizTagBinderOptions& options, QWidget* form,
                                   const std::shared_ptr<StockAllocationVo>& record,
                                   const BizTagBinderServices* services) {
    QPointer<QWidget> self(form);
    auto print = services ? services->printTags : nullptr;
    options.printTags = [self, record, print](BizTagList printed) -> QCoro::Task<bool> {
        if (!self || !print)
            co_return false;
        BizTagList copies;
        for (BizTagVo& copy : ProductionReportSourceTags::labelCopies(*record, printed))
            copies.push_back(std::make_shared<BizTagVo>(std::move(copy)));
        QCoro::Task<bool> job = print(std::move(copies), self.data());
        co_return co_await std::move(job);
    };
}

FlowFormFrame buildFlowFormFrame(QWidget* form, const QString& scrollName, const QString& allocType, bool withSwitch,
                                 bool returnMode, std::function<void(bool)> onSwitch) {
    const QString title = FlowFormSteps::allocTypeTitle(allocType);
    FlowFormFrame frame;
    frame.outer = new QVBoxLayout(form);
    frame.outer->setContentsMargins(0, 0, 0, 0);
    frame.outer->setSpacing(0);
    frame.title = new FlowFormTitleBar(title, withSwitch, returnMode, std::move(onSwitch), form);
    frame.outer->addWidget(frame.title);
    auto* scroll = new QScrollArea(form);
    scroll->setObjectName(scrollName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    frame.content = new QWidget(scroll);
    frame.body = new QVBoxLayout(frame.content);
    frame.body->setContentsMargins(20, 12, 20, 12);
    frame.body->setSpacing(12);
    scroll->setWidget(frame.content);
    frame.outer->addWidget(scroll, 1);
    return frame;
}

bool flowFormBinderOptionsChanged(const BizTagBinderOptions& next, const BizTagBinderOptions& shown) {
    return !(BizTagBinderTarget::of(next) == BizTagBinderTarget::of(shown)) || next.totalNumber != shown.totalNumber ||
           next.batchCode != shown.batchCode ||
           next.value.value_or(BizTagList()).size() != shown.value.value_or(BizTagList()).size();
}

VMComboBox* flowFormProcessCombo(const StockVo& node, const std::shared_ptr<BaseProcessVo>& selected,
                                 const QString& placeholder,
                                 std::function<void(const std::shared_ptr<BaseProcessVo>&)> onChosen) {
    VMComboBoxConfig config;
    config.placeholder = placeholder;
    const auto steps = node.nodeProcessList.value_or(std::vector<std::shared_ptr<BaseProcessVo>>());
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        const auto& step = steps[static_cast<std::size_t>(i)];
        const QString name = step && step->name ? *step->name : node.name.value_or(QString());
        config.items.append({QVariant(i), name});
        if (step && step == selected)
            config.value = QVariant(i);
    }
    config.onChanged = [steps, onChosen = std::move(onChosen)](const std::optional<QVariant>& value) {
        const int index = value ? value->toInt() : -1;
        onChosen(index >= 0 && index < static_cast<int>(steps.size()) ? steps[static_cast<std::size_t>(index)]
                                                                      : nullptr);
    };
    return new VMComboBox(std::move(config));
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
