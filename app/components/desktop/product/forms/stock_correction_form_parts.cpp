#include "components/desktop/product/forms/stock_correction_form_parts.h"

#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/forms/stock_correction_logic.h"
#include "components/desktop/product/tag/biz_tag_binder_logic.h"
#include "dao/common_dao.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace stock_correction_form {

QWidget* row(const QString& label, QWidget* control, bool required, int labelWidth, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* caption = new QLabel(box);
    caption->setTextFormat(Qt::RichText);
    caption->setText((required ? QStringLiteral("<span style=\"color:#F56C6C\">*</span>") : QString()) +
                     label.toHtmlEscaped() + QStringLiteral("："));
    caption->setFixedWidth(labelWidth);
    caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    caption->setContentsMargins(0, 7, 0, 0);
    layout->addWidget(caption, 0, Qt::AlignTop);
    if (control) {
        control->setParent(box);
        layout->addWidget(control, 1);
    } else {
        layout->addStretch(1);
    }
    return box;
}

QWidget* textRow(const QString& label, const QString& text, const QString& objectName, int labelWidth,
                 QWidget* parent) {
    auto* value = new QLabel(text);
    value->setObjectName(objectName);
    value->setMinimumHeight(30);
    value->setStyleSheet(QStringLiteral("font-weight:bold"));
    return row(label, value, false, labelWidth, parent);
}

QString localName(const QString& ns, const std::optional<QString>& id) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* local = provider ? provider->local(ns) : nullptr;
    return local && id ? local->getVoName(*id) : QString();
}

bool hasRight(const QString& right) {
    BlocProvider* provider = BlocProvider::instance();
    return provider && provider->userDetailBLoC().hasResource(right);
}

bool dialogAlive(const QWidget* form) {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(form);
    return !handle || handle->isAlive();
}

BizTagBinderOptions inventoryBinderOptions(const StockAllocationVo& record, const StockVo& node,
                                           const BizTagList& tags,
                                           std::function<void(const BizTagList&)> onChanged,
                                           const LocalUnitBloc& units) {
    BizTagBinderOptions options;
    options.displayMode = BizTagBinderDisplayMode::full;
    options.value = tags;
    options.onChanged = std::move(onChanged);
    options.totalNumber = record.number;
    options.defaultNumber = record.number;
    options.unitId = record.unitId;
    options.partnerId = node.partnerId;
    options.nodeId = node.id;
    options.shelfId = record.shelfId;
    options.belongItemId = record.belongItemId;
    options.batchId = record.batchId;
    options.batchCode = record.batchCode;
    options.partName = node.partName;
    options.tagStatusType = QStringLiteral("STOCK");
    const LocalUnitBloc* bloc = &units;
    options.toRealAmount = [bloc](const Decimal& quantity, const std::optional<QString>& unitId) {
        return bloc->toAmount(quantity, unitId);
    };
    options.fromRealAmount = [bloc](const Decimal& amount, const std::optional<QString>& unitId) {
        return bloc->byAmount(amount, unitId);
    };
    options.compareUnitType = [bloc](const std::optional<QString>& a, const std::optional<QString>& b) {
        return bloc->compareUnitType(a, b);
    };
    options.intent = BizTagBinderIntent::bind;
    options.quantitySyncStrategy = BizTagQuantitySyncStrategy::proportional;
    return options;
}

void applyInventoryTagContext(BizTagList& tags, const StockAllocationVo& record, const StockVo& node,
                              const LocalUnitBloc& units) {
    if (tags.empty())
        return;
    BizTagBindingContext context;
    context.partnerId = node.partnerId;
    context.nodeId = node.id;
    context.shelfId = record.shelfId;
    context.belongItemId = record.belongItemId;
    context.batchId = record.batchId;
    context.batchCode = record.batchCode;
    context.partName = node.partName;
    context.unitId = record.unitId;
    context.sts = QStringLiteral("Y");
    context.tagStatusType = QStringLiteral("STOCK");
    const LocalUnitBloc* bloc = &units;
    context.amountConverter = [bloc](const Decimal& quantity, const std::optional<QString>& unitId) {
        return bloc->toAmount(quantity, unitId);
    };
    BizTagBindingLogic::applyContextToAll(tags, context);
}

QList<VMComboBoxItem> processItems(const StockVo& node) {
    QList<VMComboBoxItem> items;
    const auto& list = node.nodeProcessList;
    for (int i = 0; list && i < int(list->size()); ++i) {
        const auto& process = list->at(std::size_t(i));
        items.append({QVariant(i), process ? stock_correction::processLabel(*process, node, true) : QString()});
    }
    return items;
}

std::optional<QVariant> processValue(const StockVo& node, const std::shared_ptr<BaseProcessVo>& process) {
    const auto& list = node.nodeProcessList;
    for (int i = 0; list && process && i < int(list->size()); ++i) {
        if (list->at(std::size_t(i)) == process)
            return QVariant(i);
    }
    return std::nullopt;
}

std::shared_ptr<BaseProcessVo> processAt(const StockVo& node, const std::optional<QVariant>& value) {
    const auto& list = node.nodeProcessList;
    const int index = value ? value->toInt() : -1;
    return list && index >= 0 && index < int(list->size()) ? list->at(std::size_t(index)) : nullptr;
}

std::shared_ptr<BaseProcessVo> processById(const StockVo& node, const std::optional<QString>& id) {
    if (!id)
        return nullptr;
    for (const auto& process : node.nodeProcessList.value_or(std::vector<std::shared_ptr<BaseProcessVo>>())) {
        if (process && process->id == id)
            return process;
    }
    return nullptr;
}

QCoro::Task<std::optional<TaskProcessVo>> firstTaskSchedule(QString taskId) {
    const QString path = CommonDao::encodedUrl(QStringLiteral("biz/benches/r/load_schedules.ajax"),
                                               JsonObject{{QStringLiteral("taskId"), JsonValue(taskId)}});
    std::optional<JsonArray> list;
    try {
        auto load = CommonDao::loadList(path);
        list = co_await std::move(load);
    } catch (...) {
        // A failed load leaves the form as it was; the client has shown why.
        co_return std::nullopt;
    }
    if (!list || list->isEmpty())
        co_return std::nullopt;
    co_return std::optional<TaskProcessVo>(TaskProcessVo::fromJson(list->at(0)));
}

}  // namespace stock_correction_form
