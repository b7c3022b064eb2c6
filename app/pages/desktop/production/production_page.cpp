#include "pages/desktop/production/production_page.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/item/image_preview.h"
#include "components/desktop/basic/search_item.h"
#include "components/desktop/common/pagination.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/data_table/conditions/condition_builder.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/graph/factory_schedule_controller.h"
#include "components/desktop/product/score/score_weight.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/product_view_content.h"
#include "dao/basic_dao.h"
#include "dao/dao_utils.h"
#include "model/biz/item_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/async.h"
#include "utils/debug_print.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString productionPageEncoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// One product row: picture, name, series and the score chart.
QWidget* productionPageRow(const ItemVo& item, const QString& series, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 10, 6);
    ImagePreviewConfig picture;
    picture.picPath = item.picPath.value_or(QString());
    picture.size = 42;
    picture.name = item.name;
    picture.seriesId = item.typeId;
    line->addWidget(new ImagePreview(std::move(picture), row));
    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    auto* name = new QLabel(item.name.value_or(item.id.value_or(QStringLiteral("未命名产品"))), row);
    name->setStyleSheet(QStringLiteral("font-weight:600;color:#101828;"));
    name->setFixedWidth(180);
    name->setText(name->fontMetrics().elidedText(name->text(), Qt::ElideRight, 180));
    auto* caption = new QLabel(row);
    caption->setFixedWidth(180);
    caption->setText(caption->fontMetrics().elidedText(series, Qt::ElideRight, 180));
    caption->setStyleSheet(QStringLiteral("color:#98A2B3;font-size:12px;"));
    text->addWidget(name);
    text->addWidget(caption);
    line->addLayout(text);
    line->addStretch(1);
    const double order = item.itemScore ? item.itemScore->orderScore : 0;
    const double process = item.itemScore ? item.itemScore->processScore : 0;
    auto* chart = new MiniBarChart(order, process, 1, row);
    chart->setToolTip(ProductionPage::scoreTooltip(item));
    line->addWidget(chart);
    return row;
}

// What the condition button offers, in this order.
QList<ConditionPropPtr> productionPageConditions() {
    return {makeTextConditionProp(QStringLiteral("编码"), QStringLiteral("code")),
            makeLocalVoConditionProp(QStringLiteral("series"), QStringLiteral("产品系列"),
                                     QStringLiteral("typeId")),
            makeDateConditionProp(QStringLiteral("创建时间"), QStringLiteral("createDate"), true),
            makeDictionaryConditionProp(QStringLiteral("common_sts"), QStringLiteral("状态"),
                                        QStringLiteral("sts"))};
}

}  // namespace

ProductionPagePorts ProductionPagePorts::app() {
    ProductionPagePorts ports;
    ports.hasResource = [](const QString& right) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasResource(right);
    };
    ports.searchPage = [](QString path, std::shared_ptr<SearchDataHolder> holder, CommonPage page) {
        return BasicDao::searchPage(std::move(path), std::move(holder), std::move(page));
    };
    ports.confirmPost = [](QString path, QString question) -> QCoro::Task<std::optional<bool>> {
        auto ask = DaoUtils::postByUrl(std::move(path), std::move(question));
        const std::optional<CommonMessage> reply = co_await std::move(ask);
        co_return reply ? std::optional<bool>(reply->success) : std::nullopt;
    };
    ports.openRoute = [](QWidget*, QString path, std::shared_ptr<ItemVo> item) -> QCoro::Task<bool> {
        const QVariant extra = item ? QVariant::fromValue(item) : QVariant();
        QFuture<QVariant> result = router().push(path, extra);
        const QVariant returned = co_await result;
        co_return returned.typeId() == QMetaType::Bool&& returned.toBool();
    };
    ports.productSearch = [](SearchItemConfig config, QWidget* parent) -> QWidget* {
        return new SearchItem(std::move(config), parent);
    };
    ports.conditionContext = [] {
        ConditionInputContext context;
        if (BlocProvider* provider = BlocProvider::instance()) {
            context.dictionaries = &provider->dictionaryBLoC();
            context.locals = [provider](const QString& key) { return provider->local(key); };
        }
        context.clock = &AppClock::system();
        return context;
    };
    ports.seriesName = [](const std::optional<QString>& seriesId) {
        BlocProvider* provider = BlocProvider::instance();
        LocalBLoC* series = provider ? provider->local(QStringLiteral("series")) : nullptr;
        return series ? series->getVoName(seriesId) : QString();
    };
    return ports;
}

ProductionPage::ProductionPage(ProductionPagePorts ports, QWidget* parent)
    : QWidget(parent), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("production-page"));
    _viewState = std::make_unique<ProductViewState>(ProductViewStateOptions{}, _ports.viewPorts);
    _searchData = SearchDataHolder::create();
    _page.pageSize = 20;
    _mayRead = _ports.hasResource && _ports.hasResource(QStringLiteral("basic_item_r"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* splitter = new QSplitter(this);
    row->addWidget(splitter);

    auto* side = new QWidget(splitter);
    side->setObjectName(QStringLiteral("product-list"));
    side->setMinimumWidth(330);
    side->setMaximumWidth(420);
    side->setStyleSheet(QStringLiteral("#product-list{background:white;border-right:1px solid #E4E7EC;}"));
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(10, 10, 10, 10);

    auto* searchRow = new QHBoxLayout();
    SearchItemConfig searchConfig;
    searchConfig.idKey = QStringLiteral("simple#id");
    searchConfig.textKey = QStringLiteral("itemId#itemName");
    searchConfig.searchDataHolder = _searchData.get();
    searchConfig.onSearch = [this] { startDetached(search()); };
    searchConfig.placeholder = QStringLiteral("产品名称查询");
    searchConfig.textSearch = true;
    _search = _ports.productSearch ? _ports.productSearch(std::move(searchConfig), side) : new QWidget(side);
    _search->setObjectName(QStringLiteral("product-search"));
    searchRow->addWidget(_search, 1);
    _conditions = new MultiConditionButton(
        _searchData, productionPageConditions(),
        [this](const QList<ConditionPropPtr>& props) {
            QList<const SearchConditionSource*> sources;
            for (const ConditionPropPtr& p : props)
                sources.append(p.get());
            _searchData->addByConditionPropList(sources);
            startDetached(search());
        },
        _ports.conditionContext ? _ports.conditionContext() : ConditionInputContext{}, true, std::nullopt,
        side);
    _conditions->setObjectName(QStringLiteral("product-conditions"));
    searchRow->addWidget(_conditions);
    column->addLayout(searchRow);

    auto* buttons = new QHBoxLayout();
    auto* add = new QPushButton(QStringLiteral("+ 添加"), side);
    add->setObjectName(QStringLiteral("add-item"));
    connect(add, &QPushButton::clicked, this, [this] { startDetached(addItem()); });
    buttons->addWidget(add);
    auto* refresh = new RefreshButton([this]() -> QCoro::Task<> { co_await search(); }, AppClock::system(),
                                      QString(), side);
    refresh->setObjectName(QStringLiteral("refresh-items"));
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    auto* weights = new ScoreWeightButton(
        _searchData, [this] { startDetached(search()); }, side);
    buttons->addWidget(weights);
    _menu = new QToolButton(side);
    _menu->setObjectName(QStringLiteral("item-menu"));
    _menu->setText(QStringLiteral("⋯"));
    _menu->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(_menu);
    connect(menu->addAction(QStringLiteral("编辑")), &QAction::triggered, this,
            [this] { startDetached(editSelected()); });
    connect(menu->addAction(QStringLiteral("禁用")), &QAction::triggered, this,
            [this] { startDetached(setSelectedStatus(false)); });
    connect(menu->addAction(QStringLiteral("启用")), &QAction::triggered, this,
            [this] { startDetached(setSelectedStatus(true)); });
    _menu->setMenu(menu);
    buttons->addWidget(_menu);
    column->addLayout(buttons);

    _listStack = new QStackedWidget(side);
    _list = new QListWidget(_listStack);
    _list->setObjectName(QStringLiteral("product-rows"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setStyleSheet(
        QStringLiteral("QListWidget::item{border-bottom:1px solid #F2F4F7;}"
                       "QListWidget::item:selected{background:#EAF2FE;}"));
    connect(_list, &QListWidget::currentRowChanged, this, [this](int row) { selectRow(row); });
    _listPlaceholder = new QLabel(_listStack);
    _listPlaceholder->setObjectName(QStringLiteral("product-list-placeholder"));
    _listPlaceholder->setAlignment(Qt::AlignCenter);
    _listPlaceholder->setStyleSheet(QStringLiteral("color:#98A2B3;"));
    _listStack->addWidget(_list);
    _listStack->addWidget(_listPlaceholder);
    column->addWidget(_listStack, 1);
    _pagination = new Pagination(
        _page,
        [this](qint64 page) {
            _page.syncPageParameters(page);
            startDetached(search());
        },
        side);
    column->addWidget(_pagination);

    _content = new ProductViewContent(*_viewState, splitter);
    // The product's factory schedule, for users who may read the solver's plans.
    _schedule = new ProductScheduleScope(
        *_viewState,
        [this] {
            const QStringList& rights = ProductScheduleScope::requiredRights();
            return std::all_of(rights.begin(), rights.end(),
                               [this](const QString& right) { return _ports.hasResource(right); });
        },
        this);
    _content->setScheduleController(_schedule->controller());
    splitter->addWidget(side);
    splitter->addWidget(_content);
    splitter->setStretchFactor(1, 1);

    refreshMenu();
    rebuildList();
    if (_mayRead)
        startDetached(search());
}

ProductionPage::~ProductionPage() {
    delete _content;
    _content = nullptr;
    // It follows the view state, which goes before the page's children.
    delete _schedule;
    _schedule = nullptr;
}

QString ProductionPage::scoreTooltip(const ItemVo& item) {
    const double order = item.itemScore ? item.itemScore->orderScore : 0;
    const double process = item.itemScore ? item.itemScore->processScore : 0;
    auto real = [](double v) {
        QString text = QString::number(v, 'g', 15);
        if (!text.contains(u'.') && !text.contains(u'e'))
            text += QStringLiteral(".0");
        return text;
    };
    return QStringLiteral("交期: ") + real(order) + u'\n' + QStringLiteral("待工: ") + real(process);
}

QCoro::Task<> ProductionPage::search() {
    if (!_mayRead || !_ports.searchPage)
        co_return;
    QPointer<ProductionPage> self(this);
    _loading = true;
    _selected.reset();
    refreshMenu();
    rebuildList();
    try {
        auto run = _ports.searchPage(QStringLiteral("/basic/item/r/list.ajax"), _searchData, _page);
        CommonPage page = co_await std::move(run);
        if (!self)
            co_return;
        _page = page;
        _items.clear();
        if (_page.dataList) {
            for (const JsonObject& row : *_page.dataList)
                _items.push_back(std::make_shared<ItemVo>(ItemVo::fromJson(JsonValue(row))));
        }
    } catch (...) {
        // The client has shown the failure; the list must not stay loading for ever.
        debugPrint(QStringLiteral("product list: ") + describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    _loading = false;
    _pagination->setPage(_page);
    rebuildList();
}

void ProductionPage::rebuildList() {
    if (!_mayRead) {
        _listPlaceholder->setText(QStringLiteral("No Data"));
        _listStack->setCurrentWidget(_listPlaceholder);
        return;
    }
    if (_loading) {
        _listPlaceholder->setText(QStringLiteral("加载中…"));
        _listStack->setCurrentWidget(_listPlaceholder);
        return;
    }
    const QSignalBlocker blocker(_list);
    _list->clear();
    for (const auto& item : _items) {
        auto* entry = new QListWidgetItem(_list);
        const QString series = _ports.seriesName ? _ports.seriesName(item->typeId) : QString();
        QWidget* row = productionPageRow(*item, series, _list);
        entry->setSizeHint(QSize(0, 58));
        entry->setData(Qt::UserRole, item->id.value_or(QString()));
        _list->setItemWidget(entry, row);
    }
    _listStack->setCurrentWidget(_list);
}

void ProductionPage::selectRow(int row) {
    if (row < 0 || row >= int(_items.size()))
        return;
    _selected = _items[size_t(row)];
    _viewState->setItemVo(_selected);
    refreshMenu();
}

void ProductionPage::refreshMenu() {
    const QList<QAction*> actions = _menu->menu()->actions();
    actions[0]->setEnabled(bool(_selected));
    actions[1]->setEnabled(_selected && _selected->sts != QStringLiteral("N"));
    actions[2]->setEnabled(_selected && _selected->sts != QStringLiteral("Y"));
}

QCoro::Task<> ProductionPage::setSelectedStatus(bool enable) {
    if (!_selected || !_selected->id || !_ports.confirmPost)
        co_return;
    QPointer<ProductionPage> self(this);
    const QString path = (enable ? QStringLiteral("basic/item/w/enabled.ajax?id=")
                                 : QStringLiteral("basic/item/w/disabled.ajax?id=")) +
                         productionPageEncoded(*_selected->id);
    auto ask = _ports.confirmPost(
        path, enable ? QStringLiteral("是否重新启用该产品？") : QStringLiteral("是否需要禁用该产品？"));
    const std::optional<bool> success = co_await std::move(ask);
    if (self && success.value_or(false))
        co_await search();
}

QCoro::Task<> ProductionPage::editSelected() {
    if (!_selected || !_ports.openRoute)
        co_return;
    QPointer<ProductionPage> self(this);
    auto open = _ports.openRoute(this, QStringLiteral("/item/edit"), _selected);
    const bool saved = co_await std::move(open);
    if (self && saved)
        co_await search();
}

QCoro::Task<> ProductionPage::addItem() {
    if (!_ports.openRoute)
        co_return;
    QPointer<ProductionPage> self(this);
    auto open = _ports.openRoute(this, QStringLiteral("/item/add"), nullptr);
    const bool saved = co_await std::move(open);
    if (self && saved)
        co_await search();
}
