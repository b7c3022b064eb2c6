#include "components/desktop/allocation/allocation_actions.h"

#include "components/common/allocation/allocation_rules.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/pdf_preview_page.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "dao/common_dao.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/print/print_template_vo.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_writer.h"
#include "utils/info_utils.h"
#include "utils/print/standard_pdf_generation.h"

#include <QCoroFuture>
#include <QLabel>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The header texts of the document data, with the records' own JSON as rows so that
// quantities and money travel exactly.
JsonObject allocationActionsPrintData(const TemplateValue& data, const std::vector<StockAllocationVo>& records) {
    JsonObject out;
    if (TemplateMapPtr map = data.mapPtr()) {
        for (const char* key : {"companyName", "filledDate", "partner", "partnerType", "createUserId"}) {
            const QString k = QString::fromUtf8(key);
            const TemplateValue value = map->value(k);
            out.insert(k, value.text() ? JsonValue(*value.text()) : JsonValue());
        }
    }
    JsonArray rows;
    for (const StockAllocationVo& record : records)
        rows.append(record.toJson());
    out.insert(QStringLiteral("dataList"), JsonValue(std::move(rows)));
    return out;
}

QList<PrintTemplateVo> allocationActionsTemplates(const QString& profile) {
    QList<PrintTemplateVo> out;
    BlocProvider* provider = BlocProvider::instance();
    if (!provider)
        return out;
    const auto& map = provider->userDetailBLoC().value().printTemplateMap;
    if (!map)
        return out;
    for (const auto& [group, templates] : *map) {
        if (group != profile)
            continue;
        for (const JsonObject& t : templates)
            out << PrintTemplateVo::fromJson(JsonValue(t));
    }
    return out;
}

}  // namespace

QCoro::Task<> openPrintDialog(QWidget* context, std::vector<StockAllocationVo> selection,
                              WorkspaceControlSourcePtr source) {
    if (const auto refusal = allocation_rules::printSelectionCheck(selection)) {
        if (refusal->error)
            InfoUtils::error(refusal->message);
        else
            InfoUtils::warning(refusal->message);
        co_return;
    }
    BlocProvider* provider = BlocProvider::instance();
    QString companyName;
    if (provider) {
        if (const auto& tenant = provider->userDetailBLoC().value().tenantModel)
            companyName = tenant->name.value_or(QString());
    }
    QString profile;
    JsonObject data;
    try {
        profile = StandardPdfGeneration::allocationProfile(selection.front());
        data = allocationActionsPrintData(StandardPdfGeneration::allocationData(selection, companyName), selection);
    } catch (const ArgumentError&) {
        InfoUtils::warning(allocation_rules::printSplitMessage());
        co_return;
    }
    const QList<PrintTemplateVo> templates = allocationActionsTemplates(profile);
    if (templates.isEmpty()) {
        InfoUtils::warning(allocation_rules::printNoTemplateMessage());
        co_return;
    }
    PdfPreviewConfig config;
    config.templates = templates;
    config.businessData = std::move(data);
    WorkspaceContentBuilder builder = [config](QWidget* parent) -> QWidget* {
        return new PdfPreviewPage(config, PdfPreviewServices::app(), parent);
    };
    QFuture<QVariant> shown = showWorkspaceBusinessDialog(context, std::move(builder), true, std::move(source));
    try {
        co_await shown;
    } catch (const WorkspaceDialogUnavailable&) {
    }
}

void openItemGraphDialog(QWidget* context, const QString& itemId, const std::optional<QString>& nodeId,
                         const std::optional<QString>& focusBatchId, WorkspaceControlSourcePtr source) {
    RoutePageContext screen;
    screen.screen = QStringLiteral("ShowItemDialog");
    // The item dialog reads its arguments from the navigation's value.
    QVariantMap args;
    args.insert(QStringLiteral("itemId"), itemId);
    args.insert(QStringLiteral("initCurNodeId"), nodeId.value_or(QString()));
    if (focusBatchId)
        args.insert(QStringLiteral("focusBatchId"), *focusBatchId);
    screen.extra = args;
    WorkspaceContentBuilder builder = [screen](QWidget* parent) { return router().screens().build(screen, parent); };
    openWorkspaceBusinessView(context, std::move(builder), std::move(source));
}

void openAllocationItem(QWidget* context, const StockAllocationVo& record, bool withBatch,
                        WorkspaceControlSourcePtr source) {
    openItemGraphDialog(context, record.belongItemId.value_or(QString()), record.nodeId,
                        withBatch ? std::optional<QString>(record.batchId.value_or(QString())) : std::nullopt,
                        std::move(source));
}

QCoro::Task<std::optional<JsonObject>> loadAllocationTask(QString taskId) {
    auto load = CommonDao::load(QStringLiteral("biz/benches/r/load_task.ajax?taskId=") +
                                QString::fromLatin1(QUrl::toPercentEncoding(taskId)));
    co_return co_await std::move(load);
}

QCoro::Task<std::optional<JsonArray>> loadAllocationTasks(QStringList taskIds) {
    JsonArray ids;
    for (const QString& id : taskIds)
        ids.append(JsonValue(id));
    auto load = CommonDao::loadListByUrl(QStringLiteral("biz/benches/r/load_tasks.ajax"),
                                         JsonObject{{QStringLiteral("taskIds"), JsonValue(std::move(ids))}});
    co_return co_await std::move(load);
}

// ---- AllocationTaskDialog -------------------------------------------------------------------

AllocationTaskDialog::AllocationTaskDialog(QString taskId, WorkspaceControlSourcePtr source, QWidget* parent)
    : QFrame(parent), _taskId(std::move(taskId)), _source(std::move(source)) {
    setObjectName(QStringLiteral("allocationTaskDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#allocationTaskDialog { background: white; border-radius: 6px; }"));
    setMinimumSize(720, 420);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(16, 12, 16, 16);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("派工单");
    box->addWidget(new CommonDialogTitle(title, this));
    _body = new QVBoxLayout;
    box->addLayout(_body, 1);
    startDetached(refreshTask());
}

QString AllocationTaskDialog::stateText() const {
    return _state ? _state->text() : QString();
}

void AllocationTaskDialog::showState(const QString& text) {
    // The old view may hold the sender of the signal that got here: it goes later.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _card = nullptr;
    _content = new QWidget(this);
    auto* box = new QVBoxLayout(_content);
    _state = new QLabel(text, _content);
    _state->setObjectName(QStringLiteral("allocationTaskState"));
    _state->setWordWrap(true);
    box->addWidget(_state, 0, Qt::AlignCenter);
    _body->addWidget(_content, 1);
}

QCoro::Task<std::optional<JsonObject>> AllocationTaskDialog::loadTask() {
    QPointer<AllocationTaskDialog> self(this);
    BlocProvider* provider = BlocProvider::instance();
    const int userRevision = provider ? provider->userDetailBLoC().revision() : 0;
    const int tenantRevision = provider ? provider->localTenantBLoC().revision() : 0;
    auto load = loadAllocationTask(_taskId);
    std::optional<JsonObject> task = co_await std::move(load);
    if (!self || (_source && !_source->alive()))
        co_return std::nullopt;
    BlocProvider* now = BlocProvider::instance();
    if (!now || now->userDetailBLoC().revision() != userRevision ||
        now->localTenantBLoC().revision() != tenantRevision)
        co_return std::nullopt;
    co_return task;
}

QCoro::Task<> AllocationTaskDialog::refreshTask() {
    QPointer<AllocationTaskDialog> self(this);
    const quint64 serial = ++_serial;
    showState(QString());
    auto* ring = new QProgressBar(_content);
    ring->setRange(0, 0);
    ring->setObjectName(QStringLiteral("allocationTaskLoading"));
    _content->layout()->addWidget(ring);
    std::optional<JsonObject> task;
    try {
        auto load = loadTask();
        task = co_await std::move(load);
    } catch (...) {
        const QString reason = describeError(std::current_exception());
        if (self && self->_serial == serial)
            self->showState(QStringLiteral("加载派工单失败：") + reason);
        co_return;
    }
    if (!self || self->_serial != serial)
        co_return;
    if (!task) {
        showState(QStringLiteral("未找到派工单"));
        co_return;
    }
    // The work-order card and its dispatch-warning scope are screens of the task pages,
    // built by name; a card asks for a reload through its "refreshRequested" signal.
    showState(QString());
    _state->hide();
    RoutePageContext screen;
    screen.screen = QStringLiteral("WorkOrderCard");
    screen.arguments.insert(QStringLiteral("taskId"), _taskId);
    screen.arguments.insert(QStringLiteral("task"), JsonWriter::write(JsonValue(*task)));
    screen.arguments.insert(QStringLiteral("dispatchWarningScope"), true);
    _card = router().screens().build(screen, _content);
    _card->setObjectName(_card->objectName().isEmpty() ? QStringLiteral("workOrderCard") : _card->objectName());
    _content->layout()->addWidget(_card);
    if (_card->metaObject()->indexOfSignal("refreshRequested()") >= 0)
        connect(_card, SIGNAL(refreshRequested()), this, SLOT(onCardRefresh()));
}

void AllocationTaskDialog::onCardRefresh() {
    startDetached(refreshTask());
}

QCoro::Task<> showAllocationTaskDialog(QWidget* context, QString taskId, WorkspaceControlSourcePtr source) {
    WorkspaceContentBuilder builder = [taskId, source](QWidget* parent) -> QWidget* {
        return new AllocationTaskDialog(taskId, source, parent);
    };
    QFuture<QVariant> shown = showWorkspaceBusinessDialog(context, std::move(builder), true, source);
    try {
        co_await shown;
    } catch (const WorkspaceDialogUnavailable&) {
    }
}
