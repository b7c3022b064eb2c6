#include "components/mobile/allocation/alloc_card_pages.h"

#include "components/common/allocation/allocation_rules.h"
#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/allocation/allocation_mobile_card.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/list/filters/date_between_filter.h"
#include "components/mobile/common/list/filters/dictionary_filter.h"
#include "components/mobile/common/list/filters/text_full_filter.h"
#include "components/mobile/common/list/searches/dictionary_search.h"
#include "components/mobile/common/list/searches/item_search_re.h"
#include "components/mobile/common/list/searches/local_searches.h"
#include "components/mobile/common/list/searches/search_widget.h"
#include "model/biz/stock_allocation_vo.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kAllocCardNodeKey = QStringLiteral("like#nodeStock.name#3");

JsonValue allocCardCodes(const QStringList& codes) {
    JsonArray out;
    for (const QString& c : codes)
        out.append(JsonValue(c));
    return JsonValue(std::move(out));
}

QLabel* allocCardHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #303133; font-weight: bold;"));
    return label;
}

}  // namespace

JsonObject alloc_card::fixedParameters(const AllocCardPageArgs& args) {
    QStringList types;
    switch (args.kind) {
        case AllocCardKind::all:
            return args.initialParames.value_or(JsonObject());
        case AllocCardKind::outsource:
            types = allocation_rules::outsourceTypes();
            break;
        case AllocCardKind::purchase:
            types = allocation_rules::purchaseTypes();
            break;
        case AllocCardKind::product:
            types = args.allocTypes;
            break;
    }
    JsonObject out{{QStringLiteral("in#allocType"), allocCardCodes(types)}};
    if (args.taskId)
        out.insert(QStringLiteral("simple#taskId"), *args.taskId);
    return out;
}

QString alloc_card::listKey(AllocCardKind kind) {
    switch (kind) {
        case AllocCardKind::all:
        case AllocCardKind::outsource:
            return QStringLiteral("allocAllList");
        case AllocCardKind::purchase:
            return QStringLiteral("allocPurchaseList");
        case AllocCardKind::product:
            return QStringLiteral("allocProductList");
    }
    return {};
}

QString alloc_card::listType(AllocCardKind kind) {
    switch (kind) {
        case AllocCardKind::outsource:
            return QStringLiteral("outsource");
        case AllocCardKind::purchase:
            return QStringLiteral("purchase");
        default:
            return QStringLiteral("all");
    }
}

QString alloc_card::title(const AllocCardPageArgs& args) {
    switch (args.kind) {
        case AllocCardKind::all:
            return QStringLiteral("完整流转记录");
        case AllocCardKind::outsource:
            return QStringLiteral("委外出入");
        case AllocCardKind::purchase:
            return QStringLiteral("采购入/退");
        case AllocCardKind::product:
            return args.title;
    }
    return {};
}

bool alloc_card::feedbackEditable(AllocCardKind kind, const StockAllocationVo& record) {
    switch (kind) {
        case AllocCardKind::all:
            return allocation_mobile::feedbackEditableAll(record);
        case AllocCardKind::product:
            return allocation_mobile::feedbackEditableProduct(record);
        default:
            return false;
    }
}

// ---- NodeNameSearch -----------------------------------------------------------------------

NodeNameSearch::NodeNameSearch(AppListScaffold& listState, QWidget* parent) : QWidget(parent), _state(listState) {
    setObjectName(QStringLiteral("nodeNameSearch"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _controller = new QLineEdit(this);
    _controller->setObjectName(QStringLiteral("nodeNameSearchField"));
    _controller->setPlaceholderText(QStringLiteral("节点名称查询"));
    _controller->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    row->addWidget(_controller, 1);
    _clear = new QToolButton(this);
    _clear->setText(QStringLiteral("✕"));
    _clear->setObjectName(QStringLiteral("nodeNameSearchClear"));
    row->addWidget(_clear);
    auto* search = new QPushButton(QStringLiteral("查询"), this);
    search->setObjectName(QStringLiteral("nodeNameSearchButton"));
    row->addWidget(search);
    _controller->setText(currentKeyword());
    _clear->setVisible(!_controller->text().trimmed().isEmpty());
    connect(_controller, &QLineEdit::textChanged, this, &NodeNameSearch::setKeyword);
    connect(_controller, &QLineEdit::returnPressed, this, [this] { _state.startSearch(true); });
    connect(search, &QPushButton::clicked, this, [this] { _state.startSearch(true); });
    connect(_clear, &QToolButton::clicked, this, [this] {
        _controller->clear();
        setKeyword(QString());
        _state.startSearch(true);
    });
    connect(&_state, &AppListScaffold::conditionKey, this, [this](const QString& key) {
        if (key == kAllocCardNodeKey)
            syncKeyword();
    });
}

QString NodeNameSearch::currentKeyword() const {
    const SearchVoPtr condition = (*_state.searchDataHolder())[kAllocCardNodeKey];
    if (!condition)
        return {};
    const JsonValue value = condition->value();
    return value.isString() ? value.toString() : QString();
}

void NodeNameSearch::setKeyword(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        _state.searchDataHolder()->remove(kAllocCardNodeKey);
    else
        _state.searchDataHolder()->add(
            std::make_shared<ValueSearchVo>(kAllocCardNodeKey, QStringLiteral("节点名称"), trimmed, false));
    _clear->setVisible(!trimmed.isEmpty());
}

void NodeNameSearch::syncKeyword() {
    const QString keyword = currentKeyword();
    if (_controller->text() != keyword) {
        const QSignalBlocker block(_controller);
        _controller->setText(keyword);
    }
    _clear->setVisible(!keyword.trimmed().isEmpty());
}

// ---- AllocCardPage ------------------------------------------------------------------------

AllocCardPage::AllocCardPage(AllocCardPageArgs args, AppClock& clock, QWidget* parent)
    : QWidget(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("allocCardPage"));
    BlocProvider* provider = BlocProvider::instance();
    _hasRight = provider && provider->userDetailBLoC().hasResource(QStringLiteral("biz_allocation_r"));
    const AllocCardKind kind = _args.kind;
    const QStringList types = kind == AllocCardKind::product   ? _args.allocTypes
                              : kind == AllocCardKind::purchase ? allocation_rules::purchaseTypes()
                              : kind == AllocCardKind::outsource ? allocation_rules::outsourceTypes()
                                                                 : QStringList();
    const std::optional<QSet<QString>> limit =
        types.isEmpty() ? std::nullopt : std::optional<QSet<QString>>(QSet<QString>(types.begin(), types.end()));

    AppListScaffoldConfig config;
    config.listKey = alloc_card::listKey(kind);
    config.url = QStringLiteral("biz/allocation/r/list.ajax");
    config.hasRight = _hasRight;
    const JsonObject fixed = alloc_card::fixedParameters(_args);
    if (!fixed.isEmpty())
        config.searchParames = fixed;
    const QString title = alloc_card::title(_args);
    config.appBar = [title]() -> QWidget* {
        auto* label = new QLabel(title);
        label->setObjectName(QStringLiteral("allocCardTitle"));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; padding: 8px;"));
        return label;
    };
    AppClock* clockPtr = &clock;
    config.searchBuilder = [kind, limit, clockPtr](AppListScaffold& state) -> QWidget* {
        QWidget* main = nullptr;
        QList<QWidget*> searches;
        if (kind == AllocCardKind::purchase) {
            main = new NodeNameSearch(state);
            searches << new SupplierSearch(&state, false);
        } else {
            main = new ItemSearchRe(QStringLiteral("simple#itemId"), QStringLiteral("itemId#itemName"),
                                    QStringLiteral("物件"), state, *clockPtr);
            searches << new ItemSeriesSearch(&state, true);
            if (kind == AllocCardKind::all)
                searches << new DictionarySearch(QStringLiteral("产品类型"), QStringLiteral("biz_stock_type"),
                                                 QStringLiteral("simple#stockType"), &state);
            if (kind == AllocCardKind::outsource)
                searches << new PartnerSearch(&state, false);
        }
        searches << new DictionarySearch(QStringLiteral("出入类型"), QStringLiteral("biz_alloc_type"),
                                         QStringLiteral("simple#allocType"), &state, limit);
        return new SearchWidget(main, searches, true, state);
    };
    config.filterBuilder = [kind, clockPtr](QWidget* drawer, AppListScaffold& state) {
        QList<QWidget*> out;
        const auto heading = [&](const char* text) { out << allocCardHeading(QString::fromUtf8(text), drawer); };
        const auto text = [&](const char* label, const char* key) {
            heading(label);
            const QString l = QString::fromUtf8(label);
            out << new TextFullFilter(l, QString::fromUtf8(key), l + QStringLiteral("查询"), state, std::nullopt, drawer);
        };
        const auto dic = [&](const char* head, const char* dictionary, const char* key, const char* label) {
            heading(head);
            out << new DictionaryFilter(QString::fromUtf8(dictionary), QString::fromUtf8(key), QString::fromUtf8(label),
                                        {}, {}, nullptr, drawer);
        };
        const auto date = [&](const char* head, const char* label, const char* key) {
            heading(head);
            out << new DateBetweenFilter(QString::fromUtf8(label), QString::fromUtf8(key), state, *clockPtr, {}, drawer);
        };
        const bool wide = kind == AllocCardKind::all || kind == AllocCardKind::product;
        // E1 to E3.
        heading("AI 创建");
        out << new BooleanFilter(QStringLiteral("simple#createByAi"), QStringLiteral("AI 创建"), state, drawer);
        text("流水号", "like#serialNumber#3");
        text("批次号", "like#batchCode#3");
        if (wide) {
            dic("节点类型", "basic_node_type", "simple#nodeStock.type", "节点类型");
            text("节点部件名", "like#nodeStock.partName#3");
            text("节点名称", "like#nodeStock.name#3");
        }
        out << new ManagedAreaSearch(&state, true, wide ? QStringLiteral("节点辖区") : QStringLiteral("辖区"),
                                     QStringLiteral("nodeStock.managedAreaId"), SearchDisplayStyle::dropdown, drawer);
        if (kind == AllocCardKind::all)
            out << new CustomerSearch(&state, true, SearchDisplayStyle::dropdown, drawer)
                << new SupplierSearch(&state, true, SearchDisplayStyle::dropdown, drawer)
                << new PartnerSearch(&state, true, SearchDisplayStyle::dropdown, drawer);
        if (wide) {
            dic("关联节点类型", "basic_node_type", "simple#relatedNodeStock.type", "关联节点类型");
            text("关联节点部件名", "like#relatedNodeStock.partName#3");
            text("关联节点名称", "like#relatedNodeStock.name#3");
            out << new ManagedAreaSearch(&state, true, QStringLiteral("关联节点辖区"),
                                         QStringLiteral("relatedNodeStock.managedAreaId"), SearchDisplayStyle::dropdown,
                                         drawer);
        }
        if (kind == AllocCardKind::all) {
            dic("是否填写加工记录", "biz_has_feedback", "simple#hasFeedback", "加工记录");
            dic("派工单", "common_associated", "hasTask", "派工单");
            date("填报日期", "填报日期", "dateBetween#filledDate");
            date("创建日期", "日期", "dateBetween#createDate");
            out << new CreateUserSearch(&state, true, QStringLiteral("创建者"), drawer);
        } else if (kind == AllocCardKind::product) {
            dic("合格/不良", "biz_stock_type", "simple#stockType", "合格/不良");
            dic("派工单", "common_associated", "hasTask", "派工单");
            dic("是否填写加工记录", "biz_has_feedback", "simple#hasFeedback", "加工记录");
            date("日期", "日期", "dateBetween#filledDate");
        } else {
            dic("合格/不良", "biz_stock_type", "simple#stockType", "合格/不良");
            dic("派工单", "common_associated", "hasTask", "派工单");
            date("创建日期", kind == AllocCardKind::purchase ? "创建日期" : "日期", "dateBetween#createDate");
            out << new CreateUserSearch(&state, true, QStringLiteral("创建者"), drawer);
        }
        dic("状态", "biz_alloc_sts", "simple#sts", "状态");
        return out;
    };
    const QString listType = alloc_card::listType(kind);
    config.itemBuilder = [kind, listType](AppListScaffold& state, const JsonObject& row) -> QWidget* {
        StockAllocationVo record = StockAllocationVo::fromJson(JsonValue(row));
        const bool editable = alloc_card::feedbackEditable(kind, record);
        QPointer<AppListScaffold> scaffold(&state);
        std::function<QCoro::Task<>()> refresh = [scaffold]() -> QCoro::Task<> {
            if (scaffold)
                return scaffold->doSearch();
            return []() -> QCoro::Task<> { co_return; }();
        };
        return new AllocationMobileCard(std::move(record), editable, listType, refresh);
    };
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    _scaffold = new AppListScaffold(std::move(config), this);
    box->addWidget(_scaffold);
}
