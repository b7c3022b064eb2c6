#include "components/desktop/product/node_evo/parts/batch_tooltips.h"

#include "components/desktop/common/lazy_tooltip.h"
#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kBatchTooltipMaxWidth = 300;
constexpr int kBatchTooltipMaxHeight = 200;

QWidget* batchTooltipRow(const BatchListRow& row, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("batch-list-row"));
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(4);
    auto* code = new QLabel(line);
    code->setObjectName(QStringLiteral("batch-list-code"));
    code->setText(code->fontMetrics().elidedText(row.code, Qt::ElideRight, 150));
    code->setToolTip(row.code);
    h->addWidget(code);
    if (!row.partner.isEmpty()) {
        auto* partner = new QLabel(line);
        partner->setObjectName(QStringLiteral("batch-list-partner"));
        partner->setText(partner->fontMetrics().elidedText(row.partner, Qt::ElideRight, 100));
        h->addWidget(partner);
    }
    auto* divider = new QFrame(line);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#E4E7EC;"));
    h->addWidget(divider, 1);
    auto* amount = new QLabel(row.amount + row.stockTypeName, line);
    amount->setObjectName(QStringLiteral("batch-list-amount"));
    amount->setStyleSheet(QStringLiteral("font-size:12px;"));
    h->addWidget(amount);
    return line;
}

std::vector<BatchListEntry> batchTooltipEntries(const CommonStockBatchTooltip::Lines& lines) {
    std::vector<BatchListEntry> out;
    for (const auto& line : lines) {
        if (!line)
            continue;
        BatchListEntry entry{line.get(), std::nullopt, std::nullopt};
        if (const auto* transfer = dynamic_cast<const StockDistributedVo*>(line.get())) {
            entry.nextNodeId = transfer->nextNodeId;
            entry.partnerId = transfer->partnerId;
        }
        out.push_back(entry);
    }
    return out;
}

QCoro::Task<bool> batchTooltipAppHydrate(CommonStockBatchTooltip::Lines lines) {
    MatBatchDao dao(AppDio::instance());
    auto task = dao.hydrateStandardBatchs(std::move(lines));
    co_return co_await std::move(task);
}

QCoro::Task<AsyncStockBatchReply> batchTooltipAppPost(QString path) {
    auto request = AppDio::instance().post(std::move(path));
    const HttpResponse response = co_await std::move(request);
    co_return AsyncStockBatchReply{response.statusCode, response.data};
}

}  // namespace

BatchListNames batchListAppNames(const std::optional<QString>& unitId) {
    BatchListNames names;
    BlocProvider* provider = BlocProvider::instance();
    if (!provider)
        return names;
    if (unitId) {
        LocalUnitBloc& units = provider->unitBloc();
        // A broken unit chain lists the amounts in base units rather than failing the tooltip.
        try {
            names.unitQuantity = units.getUnitQuantity(unitId);
        } catch (...) {
            debugPrint(QStringLiteral("batch list: ") + describeError(std::current_exception()));
            names.unitQuantity = Decimal(1);
        }
        if (const std::shared_ptr<UnitVo> unit = units.unit(*unitId))
            names.unitName = unit->vname();
    }
    LocalBLoC* partners = provider->local(QStringLiteral("partner"));
    names.partnerName = [partners](const QString& id) {
        return partners ? partners->getVoName(id) : QString();
    };
    DictionaryBLoC* dictionary = &provider->dictionaryBLoC();
    names.stockTypeName = [dictionary](qint64 stockType) {
        return dictionary->getDicText(QStringLiteral("biz_stock_type"), QString::number(stockType));
    };
    return names;
}

// ---- BatchListBox

BatchListBox::BatchListBox(const BatchListModel& model, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("batch-list-box"));
    setMaximumSize(kBatchTooltipMaxWidth, kBatchTooltipMaxHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (model.groups.empty()) {
        column->addWidget(batchTooltipMessage(QStringLiteral("暂无数据 ~ "), this));
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* rows = new QWidget(scroll);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(8, 6, 8, 6);
    rowsLayout->setSpacing(0);
    for (const BatchListGroup& group : model.groups) {
        if (!group.title.isEmpty()) {
            auto* header = new QWidget(rows);
            auto* h = new QHBoxLayout(header);
            h->setContentsMargins(0, 4, 0, 2);
            h->setSpacing(6);
            auto* bar = new QFrame(header);
            bar->setFixedSize(3, 12);
            bar->setStyleSheet(QStringLiteral("background:%1;").arg(group.color.name()));
            auto* title = new QLabel(group.title, header);
            title->setObjectName(QStringLiteral("batch-list-group"));
            title->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(group.color.name()));
            h->addWidget(bar);
            h->addWidget(title);
            h->addStretch(1);
            rowsLayout->addWidget(header);
        }
        for (const BatchListRow& row : group.rows)
            rowsLayout->addWidget(batchTooltipRow(row, rows));
    }
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
    auto* footer = new QLabel(model.total, this);
    footer->setObjectName(QStringLiteral("batch-list-total"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(QStringLiteral("background:#F0F2F4;color:black;padding:4px;"));
    column->addWidget(footer);
}

QLabel* batchTooltipMessage(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("batch-tooltip-message"));
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(8, 20, 8, 20);
    return label;
}

// ---- BatchTooltipContent

BatchTooltipContent::BatchTooltipContent(const QString& message, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("batch-tooltip-content"));
    setMaximumSize(kBatchTooltipMaxWidth, kBatchTooltipMaxHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _body = batchTooltipMessage(message, this);
    layout->addWidget(_body);
}

void BatchTooltipContent::setBody(QWidget* body) {
    delete _body;
    _body = body;
    body->setParent(this);
    layout()->addWidget(body);
    body->show();
    adjustSize();
}

QString BatchTooltipContent::messageText() const {
    const auto* label = qobject_cast<const QLabel*>(_body);
    return label && label->objectName() == u"batch-tooltip-message" ? label->text() : QString();
}

// ---- CommonStockBatchTooltip

CommonStockBatchTooltip::CommonStockBatchTooltip(QWidget* child, Lines entries, std::optional<QString> unitId,
                                                 std::optional<QString> currentNextNodeId, AppClock& clock,
                                                 Hydrate hydrate, Names names, QWidget* parent)
    : QWidget(parent)
    , _entries(std::move(entries))
    , _unitId(std::move(unitId))
    , _currentNextNodeId(std::move(currentNextNodeId))
    , _hydrate(hydrate ? std::move(hydrate) : Hydrate(batchTooltipAppHydrate))
    , _names(names ? std::move(names) : Names(batchListAppNames)) {
    setObjectName(QStringLiteral("common-stock-batch-tooltip"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The tooltip wraps the figure it explains.
    LazyTooltipConfig config;
    config.builder = [this](QWidget*) { return buildContent(nullptr); };
    _tooltip = makeAdaptiveLazyTooltip(std::move(config), child, clock, this);
    layout->addWidget(_tooltip);
}

QWidget* CommonStockBatchTooltip::buildContent(QWidget* parent) {
    if (_entries.empty())
        return nullptr;
    auto* content = new BatchTooltipContent(QStringLiteral("加载中..."), parent);
    const BatchListNames names = _names(_unitId);
    auto show = [entries = _entries, names, next = _currentNextNodeId](BatchTooltipContent* into) {
        into->setBody(new BatchListBox(batchListModel(batchTooltipEntries(entries), names, next)));
    };
    const bool missing = std::any_of(_entries.begin(), _entries.end(),
                                     [](const auto& e) { return e && e->batchId && !e->matBatchVo; });
    if (!missing) {
        show(content);
        return content;
    }
    auto task = [](QPointer<BatchTooltipContent> into, Hydrate hydrate, Lines lines,
                   std::function<void(BatchTooltipContent*)> done) -> QCoro::Task<> {
        try {
            auto load = hydrate(std::move(lines));
            co_await std::move(load);
        } catch (...) {
            // The list shows with the codes it already has.
            debugPrint(QStringLiteral("batch tooltip: ") + describeError(std::current_exception()));
        }
        if (into)
            done(into);
    };
    startDetached(task(QPointer<BatchTooltipContent>(content), _hydrate, _entries, show));
    return content;
}

// ---- AsyncStockBatchTooltip

std::optional<std::vector<std::shared_ptr<StandardBatchVo>>> asyncStockBatchOutcome(
    const AsyncStockBatchReply& reply) {
    std::vector<std::shared_ptr<StandardBatchVo>> out;
    if (reply.statusCode != 200)
        return out;
    if (const JsonObject* map = reply.body.asObject()) {
        const JsonValue* success = map->find(QStringLiteral("success"));
        if (success && success->isBool() && !success->toBool())
            return std::nullopt;
    }
    if (const std::optional<JsonArray> list = CommonDao::listResponseData(reply.body)) {
        for (const JsonValue& value : *list) {
            if (value.asObject())
                out.push_back(std::make_shared<StockBatchVo>(StockBatchVo::fromJson(value)));
        }
    }
    return out;
}

AsyncStockBatchTooltip::AsyncStockBatchTooltip(QWidget* child, std::optional<QString> unitId, QString stockId,
                                               int stockType, AppClock& clock, Post post, Names names,
                                               QWidget* parent)
    : QWidget(parent)
    , _unitId(std::move(unitId))
    , _stockId(std::move(stockId))
    , _stockType(stockType)
    , _post(post ? std::move(post) : Post(batchTooltipAppPost))
    , _names(names ? std::move(names) : Names(batchListAppNames)) {
    setObjectName(QStringLiteral("async-stock-batch-tooltip"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The tooltip wraps the figure it explains.
    LazyTooltipConfig config;
    config.builder = [this](QWidget*) { return buildContent(nullptr); };
    _tooltip = makeAdaptiveLazyTooltip(std::move(config), child, clock, this);
    layout->addWidget(_tooltip);
}

QWidget* AsyncStockBatchTooltip::buildContent(QWidget* parent) {
    if (!_unitNames)
        _unitNames = _names(_unitId);
    auto* content = new BatchTooltipContent(QStringLiteral("加载中..."), parent);
    auto task = [](QPointer<BatchTooltipContent> into, Post post, QString path,
                   BatchListNames names) -> QCoro::Task<> {
        std::optional<std::vector<std::shared_ptr<StandardBatchVo>>> batches;
        try {
            auto request = post(std::move(path));
            batches = asyncStockBatchOutcome(co_await std::move(request));
        } catch (...) {
            debugPrint(QStringLiteral("batch tooltip: ") + describeError(std::current_exception()));
        }
        if (!into)
            co_return;
        if (!batches) {
            into->setBody(batchTooltipMessage(QStringLiteral("加载失败"), nullptr));
        } else if (batches->empty()) {
            into->setBody(batchTooltipMessage(QStringLiteral("暂无批次信息"), nullptr));
        } else {
            std::vector<BatchListEntry> entries;
            for (const auto& b : *batches)
                entries.push_back({b.get(), std::nullopt, std::nullopt});
            // The rows copy what they show, so the records may go with this task.
            into->setBody(new BatchListBox(batchListModel(entries, names)));
        }
    };
    startDetached(task(QPointer<BatchTooltipContent>(content), _post,
                       asyncStockBatchPath(_stockId, _stockType), *_unitNames));
    return content;
}
