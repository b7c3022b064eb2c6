#include "components/mobile/product/tag/biz_tag_stock_bind_page_mobile.h"

#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "dao/app_dio.h"
#include "dao/biz_tag_dao.h"
#include "dao/node_tasks_dao.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QCoroFuture>
#include <QEvent>
#include <QFrame>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariant>
#include <utility>

namespace {

const char* const bizTagStockBindMobileKey = "bizTagStockBindKey";

}  // namespace

BizTagStockBindPageMobile::Services BizTagStockBindPageMobile::Services::fromApp(const QObject* context) {
    Services services;
    services.operations = BizTagStockBindController::Operations::fromApp(context);
    LocalUnitBloc* units = nullptr;
    try {
        BlocProvider& provider = BlocProvider::of(context);
        units = &provider.unitBloc();
        services.scanHub = &provider.bizTagCardScanBLoC();
    } catch (const StateError&) {
    }
    QPointer<LocalUnitBloc> unitGuard(units);
    auto dao = std::make_shared<const BizTagDao>(AppDio::instance());
    services.binder.fetchTag = [dao](BizTagVo tag) { return dao->fetchTag(std::move(tag)); };
    auto tasks = std::make_shared<NodeTasksDao>(AppDio::instance());
    services.binder.loadNodeTasks = [tasks](const QString& nodeId) { return tasks->loadNodeTasks(nodeId); };
    services.binder.quantityNormalizer = services.operations.quantityNormalizer;
    services.unitName = [unitGuard](const std::optional<QString>& unitId) {
        const BasicLocalVoPtr unit = unitGuard ? unitGuard->get(unitId) : nullptr;
        return unit && unit->name ? *unit->name : QString();
    };
    services.binder.unitName = services.unitName;
    services.binder.shelfName = [](const QString& shelfId) {
        const BlocProvider* provider = BlocProvider::instance();
        const LocalBLoC* shelves = provider ? provider->local(QStringLiteral("shelf")) : nullptr;
        const BasicLocalVoPtr shelf = shelves ? shelves->get(shelfId) : nullptr;
        return shelf ? shelf->vname() : shelfId;
    };
    services.amountText = [unitGuard](const Decimal& amount, const std::optional<QString>& unitId) {
        return unitGuard ? unitGuard->amountToStringByUnit(amount, unitId, 6, false) : amount.toString();
    };
    return services;
}

BizTagStockBindPageMobile::BizTagStockBindPageMobile(std::shared_ptr<StockVo> stock, QString itemId,
                                                     Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("bizTagStockBindPageMobile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#bizTagStockBindPageMobile { background: #F5F6F8; }"));
    BizTagStockBindController::Setup setup;
    setup.stock = std::move(stock);
    setup.itemId = std::move(itemId);
    setup.mobile = true;
    _controller = std::make_unique<BizTagStockBindController>(std::move(setup), _services.operations);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bizTagStockBindBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#bizTagStockBindBar { background: white; }"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    _back = new QPushButton(QStringLiteral("‹"), bar);
    _back->setObjectName(QStringLiteral("bizTagStockBindBack"));
    _back->setAccessibleName(QStringLiteral("返回"));
    _back->setFlat(true);
    _back->setFixedSize(40, 40);
    _back->setStyleSheet(QStringLiteral("font-size: 24px;"));
    connect(_back, &QPushButton::clicked, this, [this] { Q_EMIT closed(false); });
    barRow->addWidget(_back);
    auto* title = new QLabel(QStringLiteral("标签发卡"), bar);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    barRow->addWidget(title, 1);
    column->addWidget(bar);

    _pages = new QStackedWidget(this);
    auto* loading = new QLabel(QStringLiteral("加载中…"), _pages);
    loading->setAlignment(Qt::AlignCenter);
    _pages->addWidget(loading);
    auto* scroll = new QScrollArea(_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _listView = new QWidget(scroll);
    _list = new QVBoxLayout(_listView);
    _list->setContentsMargins(12, 12, 12, 12);
    _list->setSpacing(10);
    _empty = new QLabel(QStringLiteral("当前节点没有可绑定的结存批次"), _listView);
    _empty->setObjectName(QStringLiteral("bizTagStockBindEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _list->addWidget(_empty);
    _save = new QPushButton(QStringLiteral("保存绑定"), _listView);
    _save->setObjectName(QStringLiteral("bizTagStockBindSave"));
    _save->setMinimumHeight(44);
    _save->setStyleSheet(QStringLiteral(
        "QPushButton { background: #3498DB; color: white; font-weight: bold; border: none; "
        "border-radius: 6px; font-size: 16px; } QPushButton:disabled { background: #8CC4EA; }"));
    connect(_save, &QPushButton::clicked, this, [this] { startDetached(save()); });
    _list->addWidget(_save);
    _list->addStretch(1);
    scroll->setWidget(_listView);
    _pages->addWidget(scroll);
    column->addWidget(_pages, 1);

    connect(_controller.get(), &BizTagStockBindController::changed, this, [this] { refresh(); });
    if (_services.scanHub) {
        QPointer<BizTagStockBindPageMobile> self(this);
        _registration = _services.scanHub->registerConsumer(
            QStringLiteral("biz_tag_stock_bind_page_mobile"),
            [self](BizTagCardScanEvent event) -> QCoro::Task<bool> {
                if (!self)
                    co_return false;
                QCoro::Task<bool> handled = self->handleGlobalCardScan(std::move(event));
                co_return co_await std::move(handled);
            },
            scanPriority);
    }
    refresh();
    QPointer<BizTagStockBindPageMobile> self(this);
    startDetached(_controller->load([self] { return !self.isNull(); }));
}

BizTagStockBindPageMobile::~BizTagStockBindPageMobile() {
    if (_registration)
        _registration->dispose();
}

QCoro::Task<bool> BizTagStockBindPageMobile::handleGlobalCardScan(BizTagCardScanEvent event) {
    QPointer<BizTagStockBindPageMobile> self(this);
    QCoro::Task<bool> handled = _controller->handleScan(event.cardNo, [self] { return !self.isNull(); });
    co_return co_await std::move(handled);
}

QCoro::Task<> BizTagStockBindPageMobile::save() {
    QPointer<BizTagStockBindPageMobile> self(this);
    QCoro::Task<bool> saving = _controller->save([self] { return !self.isNull(); });
    const bool saved = co_await std::move(saving);
    if (saved && self)
        Q_EMIT closed(true);
}

BizTagBinderMobile* BizTagStockBindPageMobile::binder(const QString& key) const {
    const auto found = _views.find(key);
    return found != _views.end() ? found->second.binder : nullptr;
}

QWidget* BizTagStockBindPageMobile::batchCard(const QString& key) const {
    const auto found = _views.find(key);
    return found != _views.end() ? found->second.card : nullptr;
}

BizTagBinderOptions BizTagStockBindPageMobile::binderOptions(const StockBatchVo& batch) const {
    const StockVo& stock = _controller->stock();
    const QString key = BizTagStockBindLogic::batchKey(batch);
    BizTagBinderOptions o;
    o.displayMode = BizTagBinderDisplayMode::full;
    o.value = _controller->cards(key);
    QPointer<BizTagStockBindController> controller(_controller.get());
    o.onChanged = [controller, key](const BizTagList& tags) {
        if (controller)
            controller->setCards(key, tags);
    };
    o.totalNumber = _controller->batchQuantity(batch);
    o.unitId = stock.unitId;
    o.nodeId = stock.id;
    o.belongItemId = _controller->setup().itemId;
    o.batchId = batch.batchId;
    if (batch.matBatchVo)
        o.batchCode = batch.matBatchVo->code;
    o.partName = stock.partName;
    o.tagStatusType = QStringLiteral("STOCK");
    o.toRealAmount = _services.operations.toAmount;
    o.forceContextUnit = false;
    o.intent = BizTagBinderIntent::bind;
    o.quantitySyncStrategy = BizTagQuantitySyncStrategy::proportional;
    o.initiallyExpanded = true;
    o.collapsible = false;
    o.listenGlobalCardScan = false;
    o.keepTagShelves = true;
    o.shelfAreaId = stock.managedAreaId;
    return o;
}

void BizTagStockBindPageMobile::buildBatches() {
    _built = true;
    const StockVo& stock = _controller->stock();
    const QString unitName = _services.unitName ? _services.unitName(stock.unitId) : QString();
    int row = 0;
    for (const StockBatchVo& batch : _controller->batches()) {
        const QString key = BizTagStockBindLogic::batchKey(batch);
        BatchView view;
        view.card = new QFrame(_listView);
        view.card->setObjectName(QStringLiteral("bizTagStockBindBatch"));
        view.card->setProperty(bizTagStockBindMobileKey, key);
        view.card->installEventFilter(this);
        auto* column = new QVBoxLayout(view.card);
        column->setContentsMargins(12, 10, 12, 10);
        auto* line = new QHBoxLayout;
        view.mark = new QLabel(view.card);
        view.mark->setFixedWidth(20);
        line->addWidget(view.mark);
        const QString amount =
            _services.amountText ? _services.amountText(batch.amount, stock.unitId) : batch.amount.toString();
        auto* title = new QLabel(
            BizTagStockBindLogic::batchCode(batch) + QStringLiteral(" - ") + amount + unitName, view.card);
        title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
        title->setWordWrap(true);
        line->addWidget(title, 1);
        column->addLayout(line);
        view.state = new QLabel(view.card);
        view.state->setStyleSheet(QStringLiteral("color: #1F6FEB;"));
        column->addWidget(view.state);
        view.binder = new BizTagBinderMobile(_services.binder, binderOptions(batch), nullptr, view.card);
        column->addWidget(view.binder);
        _list->insertWidget(row++, view.card);
        _views[key] = view;
    }
}

void BizTagStockBindPageMobile::refresh() {
    const BizTagStockBindController& c = *_controller;
    _pages->setCurrentIndex(c.loading() ? 0 : 1);
    _save->setEnabled(!c.loading() && !c.saving());
    _save->setText(c.saving() ? QStringLiteral("保存中...") : QStringLiteral("保存绑定"));
    if (c.loading())
        return;
    if (!_built)
        buildBatches();
    _empty->setVisible(c.batches().empty());
    for (const StockBatchVo& batch : c.batches()) {
        const QString key = BizTagStockBindLogic::batchKey(batch);
        BatchView& view = _views[key];
        const bool selected = c.selectedKey() == key;
        view.mark->setText(selected ? QStringLiteral("●") : QStringLiteral("○"));
        view.mark->setStyleSheet(selected ? QStringLiteral("color: #1F6FEB; font-size: 17px;")
                                          : QStringLiteral("color: #8A8F98; font-size: 17px;"));
        view.state->setVisible(selected);
        view.state->setText(c.writing() ? QStringLiteral("正在写入...") : QStringLiteral("当前刷卡写入"));
        view.card->setStyleSheet(
            selected
                ? QStringLiteral("#bizTagStockBindBatch { border: 1.3px solid #1F6FEB; border-radius: 8px; "
                                 "background: #F3F8FF; }")
                : QStringLiteral("#bizTagStockBindBatch { border: 1px solid #E0E3E8; border-radius: 8px; "
                                 "background: white; }"));
        const BizTagList cards = c.cards(key);
        if (view.binder && cards != view.binder->controller().tags())
            view.binder->setOptions(binderOptions(batch));
    }
}

bool BizTagStockBindPageMobile::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const QVariant key = watched->property(bizTagStockBindMobileKey);
        if (key.isValid())
            _controller->selectBatch(key.toString());
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<bool> BizTagStockBindPageMobile::open(QWidget* context, std::shared_ptr<StockVo> stock,
                                                  QString itemId) {
    auto* page =
        new BizTagStockBindPageMobile(std::move(stock), std::move(itemId), Services::fromApp(context));
    MobileSheetOverlay* overlay = MobileSheetOverlay::open(context, page, 1.0);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    const auto settle = [promise](bool saved) {
        if (promise->future().isFinished())
            return;
        promise->addResult(saved);
        promise->finish();
    };
    QObject::connect(page, &BizTagStockBindPageMobile::closed, overlay, [settle, overlay](bool saved) {
        settle(saved);
        overlay->finish();
    });
    QObject::connect(overlay, &MobileSheetOverlay::dismissed, overlay, [settle] { settle(false); });
    QObject::connect(overlay, &QObject::destroyed, [settle] { settle(false); });
    co_return co_await answer;
}
