#include "components/desktop/product/forms/form_part/feedback_history_list.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/forms/inwarehs_stock_update_dialog.h"
#include "dao/common_dao.h"
#include "dao/dao_utils.h"
#include "model/biz/stock_allocation_vo.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/app_text_styles.h"
#include "utils/date_format_utils.h"
#include "utils/detached_task.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace feedback_history {

QList<FeedbackHistoryAction> actions(const StockAllocationVo& record) {
    QList<FeedbackHistoryAction> out;
    const QString type = record.allocType.value_or(QString());
    const bool reportType = type == u"RS" || type == u"CST" || type == u"RX";
    if (reportType && record.sts == QStringLiteral("Y"))
        out << FeedbackHistoryAction{QStringLiteral("加工人员"), false};
    out << FeedbackHistoryAction{QStringLiteral("撤销"), record.sts == QStringLiteral("R")};
    return out;
}

bool showsLinkMark(const StockAllocationVo& record) {
    return record.relatedNodeStock && record.allocType != QStringLiteral("CX");
}

std::pair<QString, bool> quantityLook(const StockAllocationVo& record) {
    if (record.sts == QStringLiteral("R"))
        return {QStringLiteral("#969CA6"), true};
    if (record.number && *record.number > Decimal(0))
        return {QStringLiteral("#409EFF"), false};
    return {QStringLiteral("#67C23A"), false};
}

std::pair<QString, QString> counterparty(const StockAllocationVo& record) {
    if (record.employeId)
        return {QStringLiteral("employe"), *record.employeId};
    if (record.customerId)
        return {QStringLiteral("customer"), *record.customerId};
    if (record.partnerId)
        return {QStringLiteral("partner"), *record.partnerId};
    return {};
}

}  // namespace feedback_history

namespace {

QLabel* feedbackHistoryLabel(const QString& text, const QString& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setContentsMargins(6, 0, 6, 0);
    if (!color.isEmpty())
        label->setStyleSheet(QStringLiteral("color:%1").arg(color));
    return label;
}

QString feedbackHistoryAmount(const JsonValue* value) {
    if (!value || value->isNull())
        return QStringLiteral("0");
    if (value->isNumber())
        return Decimal::parse(value->toNumber().text()).round(4).toString();
    if (value->isString()) {
        if (auto parsed = Decimal::tryParse(value->toString()))
            return parsed->round(4).toString();
    }
    return QStringLiteral("0");
}

}  // namespace

FeedbackHistoryTotals::FeedbackHistoryTotals(std::shared_ptr<SearchDataHolder> holder, QWidget* parent)
    : QWidget(parent), _holder(std::move(holder)) {
    setObjectName(QStringLiteral("feedbackHistoryTotals"));
    setFixedWidth(520);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("feedbackHistoryTotalsText"));
    layout->addWidget(_text);
    _text->setText(QStringLiteral("今日合计：0    辅助数量：0"));
}

QString FeedbackHistoryTotals::shownText() const {
    return _text->text();
}

QCoro::Task<> FeedbackHistoryTotals::reload() {
    QPointer<FeedbackHistoryTotals> self(this);
    const quint64 request = ++_request;
    auto pending =
        CommonDao::postByJson(QStringLiteral("biz/allocation/r/sum.ajax?today=true"), _holder->toJson());
    const CommonMessage reply = co_await std::move(pending);
    if (!self || request != _request || !reply.success || !reply.result.isObject())
        co_return;
    const JsonObject& sums = reply.result.toObject();
    _text->setText(QStringLiteral("今日合计：%1    辅助数量：%2")
                       .arg(feedbackHistoryAmount(sums.find(QStringLiteral("realAmountSum"))),
                            feedbackHistoryAmount(sums.find(QStringLiteral("secRealAmountSum")))));
}

FeedbackHistoryList::FeedbackHistoryList(QString nodeId, QString allocType, AppClock& clock, QWidget* parent)
    : QWidget(parent), _nodeId(std::move(nodeId)), _allocType(std::move(allocType)) {
    setObjectName(QStringLiteral("feedbackHistoryList"));
    if (BlocProvider* provider = BlocProvider::instance())
        _hasRead = provider->userDetailBLoC().hasResource(QStringLiteral("biz_allocation_r"));
    _holder = SearchDataHolder::create(JsonObject{{QStringLiteral("simple#nodeId"), _nodeId},
                                                  {QStringLiteral("simple#allocType"), _allocType},
                                                  {QStringLiteral("simple#sts"), QStringLiteral("Y")}});
    DataRowsBuilder rows = [](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& map : records) {
            const StockAllocationVo record = StockAllocationVo::fromJson(JsonValue(map));
            QStringList cells;
            cells << record.serialNumber.value_or(QString()) << QString() << QString() << QString()
                  << QString() << QString() << QString() << record.batchCode.value_or(QString())
                  << record.memo.value_or(QString()) << QString() << QString();
            out.append(DataTableRow{map, cells});
        }
        return out;
    };
    _source = new BasicDataSourceAsync(_hasRead, QStringLiteral("biz/allocation/r/list.ajax"),
                                       std::move(rows), _holder, {}, this);

    QPointer<FeedbackHistoryList> self(this);
    auto recordOf = [](const DataTableRow& row) {
        return StockAllocationVo::fromJson(JsonValue(row.record));
    };
    QList<DataColumn> columns;
    columns << DataColumn{QStringLiteral("流水号"), 110, false, {}, {}};
    columns << DataColumn{QStringLiteral("创建时间"),
                          160,
                          false,
                          [recordOf](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                              const StockAllocationVo record = recordOf(row);
                              return feedbackHistoryLabel(
                                  record.createDate
                                      ? DateFormatUtils::formatToDateTime(record.createDate->toDateTime())
                                      : QString(),
                                  QStringLiteral("#909399"), parent);
                          },
                          {}};
    columns << DataColumn{QStringLiteral("所属产品"),
                          0,
                          false,
                          [recordOf](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                              ShowItemOptions options;
                              options.maxLines = 2;
                              return new ShowItem(recordOf(row).belongItemId, options, parent);
                          },
                          {}};
    columns << DataColumn{QString(),
                          16,
                          true,
                          [recordOf](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                              auto* mark = new QLabel(parent);
                              mark->setObjectName(QStringLiteral("feedbackHistoryLinkMark"));
                              if (feedback_history::showsLinkMark(recordOf(row))) {
                                  mark->setText(QStringLiteral("➘"));
                                  mark->setStyleSheet(QStringLiteral("color:#409EFF;font-size:16px"));
                              }
                              return mark;
                          },
                          {}};
    columns << DataColumn{
        QStringLiteral("类型"),
        80,
        false,
        [recordOf](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
            const StockAllocationVo record = recordOf(row);
            auto* box = new QWidget(parent);
            auto* layout = new QVBoxLayout(box);
            layout->setContentsMargins(6, 2, 6, 2);
            layout->setSpacing(0);
            layout->addWidget(new ShowDic(QStringLiteral("biz_alloc_type"), record.allocType));
            ShowBasicOptions stock;
            stock.prefix = QStringLiteral("(");
            stock.suffix = QStringLiteral(")");
            auto* stockType = new ShowDic(QStringLiteral("biz_stock_type"), QString::number(record.stockType),
                                          false, stock);
            stockType->setStyleSheet(record.stockType == 1 ? QStringLiteral("color:#F56C6C")
                                                           : QStringLiteral("color:#666666"));
            layout->addWidget(stockType);
            return box;
        },
        {}};
    columns << DataColumn{QStringLiteral("数量"),
                          0,
                          true,
                          [recordOf](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                              const StockAllocationVo record = recordOf(row);
                              const auto [color, struck] = feedback_history::quantityLook(record);
                              ShowItemNumberConfig config;
                              config.number = record.number;
                              config.amount = record.realAmount;
                              config.unitId = record.unitId;
                              TextStyle style = AppTextStyles::body();
                              style.color = QColor(color);
                              style.font.setStrikeOut(struck);
                              config.style = style;
                              auto* number = new ShowItemNumber(std::move(config), parent);
                              number->setObjectName(QStringLiteral("feedbackHistoryNumber"));
                              return number;
                          },
                          {}};
    columns << DataColumn{QStringLiteral("对象"),
                          0,
                          false,
                          [recordOf](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                              const auto [ns, id] = feedback_history::counterparty(recordOf(row));
                              if (ns.isEmpty())
                                  return new QWidget(parent);
                              auto* name = new ShowLocalByNamespace(ns, id, {}, parent);
                              name->setAlignment(Qt::AlignCenter);
                              return name;
                          },
                          {}};
    columns << DataColumn{QStringLiteral("批次号"), 0, false, {}, {}};
    columns << DataColumn{QStringLiteral("备注"), 0, false, {}, {}};
    columns << DataColumn{QStringLiteral("状态"),
                          75,
                          false,
                          [recordOf](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                              return new ShowStsDic(QStringLiteral("biz_alloc_sts"), recordOf(row).sts, 70,
                                                    parent);
                          },
                          {}};
    columns << DataColumn{QStringLiteral("操作"),
                          170,
                          false,
                          [self](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                              return self ? self->actionCell(row.record, parent) : new QWidget(parent);
                          },
                          {}};

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _totals = new FeedbackHistoryTotals(_holder, this);
    layout->addWidget(_totals, 0, Qt::AlignLeft);
    BasicDataTableConfig table;
    table.source = _source;
    table.columns = columns;
    table.hasResource = _hasRead;
    table.minWidth = 800;
    table.fontSize = 13;
    table.dataRowHeight = 58;
    table.compact = false;
    // Today's totals follow each page that arrives, not every redraw of the table. The rows
    // are handed over before the source turns to its data state: follow the state itself.
    connect(_source, &BasicDataSourceAsync::changedNotified, this, [this] {
        if (!_hasRead)
            return;
        const bool arrived = _source->state() == BasicDataSourceAsync::LoadState::data;
        if (arrived && !_totalsCurrent)
            startDetached(_totals->reload());
        _totalsCurrent = arrived;
    });
    _table = new BasicDataTable(std::move(table), clock, this);
    _table->setObjectName(QStringLiteral("feedbackHistoryTable"));
    layout->addWidget(_table, 1);
}

FeedbackHistoryList::~FeedbackHistoryList() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    _source->dispose();
}

QWidget* FeedbackHistoryList::actionCell(const JsonObject& map, QWidget* parent) {
    QPointer<FeedbackHistoryList> self(this);
    const StockAllocationVo record = StockAllocationVo::fromJson(JsonValue(map));
    QList<RowButtonItem> items;
    for (const FeedbackHistoryAction& action : feedback_history::actions(record)) {
        RowButtonItem item;
        item.label = action.label;
        item.inMore = action.inMore;
        const bool update = action.label == u"加工人员";
        item.onPressed = [self, map, update]() -> QCoro::Task<> {
            if (!self)
                co_return;
            auto task = update ? self->openUpdate(map) : self->cancel(map);
            co_await std::move(task);
        };
        items << item;
    }
    auto* buttons = new TableRowButton(1, items, parent);
    buttons->setObjectName(QStringLiteral("feedbackHistoryRowActions"));
    return buttons;
}

void FeedbackHistoryList::reload() {
    _source->refreshDatasource();
    if (_hasRead)
        startDetached(_totals->reload());
}

QCoro::Task<> FeedbackHistoryList::openUpdate(JsonObject map) {
    QPointer<FeedbackHistoryList> self(this);
    auto record = std::make_shared<StockAllocationVo>(StockAllocationVo::fromJson(JsonValue(map)));
    if (!record->unitId)
        co_return;
    WorkspaceContentBuilder builder = [record](QWidget* parent) -> QWidget* {
        return new InwarehsStockUpdateDialog(record, parent);
    };
    QVariant result;
    try {
        auto future = showWorkspaceBusinessDialog(this, std::move(builder));
        result = co_await std::move(future);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return;
    }
    if (!self || result != QVariant(true))
        co_return;
    self->reload();
    DataSourceFactory::instance().refreshDatasource(TableId::FeedbackList);
}

QCoro::Task<> FeedbackHistoryList::cancel(JsonObject map) {
    QPointer<FeedbackHistoryList> self(this);
    const JsonValue* id = map.find(QStringLiteral("id"));
    JsonObject parame{{QStringLiteral("listid"), id && id->isString() ? id->toString() : QString()}};
    auto pending = DaoUtils::postByUrl(QStringLiteral("biz/allocation/d/cancel_list.do"),
                                       QStringLiteral("是否确认撤销该操作？"), std::move(parame));
    const std::optional<CommonMessage> reply = co_await std::move(pending);
    if (self && reply && reply->success)
        self->reload();
}
