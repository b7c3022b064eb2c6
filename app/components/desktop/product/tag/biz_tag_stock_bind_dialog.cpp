#include "components/desktop/product/tag/biz_tag_stock_bind_dialog.h"

#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/tag/tag_icons.h"
#include "model/basic/local/unit_vo.h"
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
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>
#include <utility>

namespace {

const char* const bizTagStockBindKeyProperty = "bizTagStockBindKey";

LocalUnitBloc* bizTagStockBindUnits(const QObject* context) {
    try {
        return &BlocProvider::of(context).unitBloc();
    } catch (const StateError&) {
        return nullptr;
    }
}

}  // namespace

BizTagStockBindDialog::Services BizTagStockBindDialog::Services::fromApp(const QObject* context) {
    Services services;
    services.operations = BizTagStockBindController::Operations::fromApp(context);
    LocalUnitBloc* units = bizTagStockBindUnits(context);
    QPointer<LocalUnitBloc> unitGuard(units);
    services.binder = BizTagBinderServices::fromApp(context);
    services.scanHub = services.binder.scanHub;
    services.unitName = [unitGuard](const std::optional<QString>& unitId) {
        if (!unitGuard)
            return QString();
        const BasicLocalVoPtr unit = unitGuard->get(unitId);
        return unit && unit->name ? *unit->name : QString();
    };
    services.amountText = [unitGuard](const Decimal& amount, const std::optional<QString>& unitId) {
        return unitGuard ? unitGuard->amountToStringByUnit(amount, unitId, 6, false) : amount.toString();
    };
    services.close = [](QWidget* dialog, bool saved) { completeWorkspaceControl(dialog, QVariant(saved)); };
    return services;
}

BizTagStockBindDialog::BizTagStockBindDialog(std::shared_ptr<StockVo> stock, QString itemId,
                                             std::optional<QString> batchId, bool defaultBatch,
                                             Services services, QWidget* parent)
    : QFrame(parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("bizTagStockBindDialog"));
    setStyleSheet(QStringLiteral("#bizTagStockBindDialog { background: white; border-radius: 6px; }"));
    setMinimumWidth(720);
    BizTagStockBindController::Setup setup;
    setup.stock = std::move(stock);
    setup.itemId = std::move(itemId);
    setup.batchId = std::move(batchId);
    setup.defaultBatch = defaultBatch;
    _controller = std::make_unique<BizTagStockBindController>(std::move(setup), _services.operations);
    _state = new WorkspaceControlState(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("标签发卡"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("bizTagStockBindClose"));
    close->setIcon(tagIcon(TagIconGlyph::close, QColor(0x8A, 0x8F, 0x98)));
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (_services.close)
            _services.close(this, false);
    });
    header->addWidget(close);
    root->addLayout(header);

    _pages = new QStackedWidget(this);
    _loadingView = new QLabel(QStringLiteral("加载中…"), _pages);
    static_cast<QLabel*>(_loadingView)->setAlignment(Qt::AlignCenter);
    _pages->addWidget(_loadingView);
    auto* scroll = new QScrollArea(_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _listView = new QWidget(scroll);
    _list = new QVBoxLayout(_listView);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(10);
    _empty = new QLabel(QStringLiteral("当前节点没有可绑定的结存批次"), _listView);
    _empty->setObjectName(QStringLiteral("bizTagStockBindEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _list->addWidget(_empty);
    _list->addStretch(1);
    scroll->setWidget(_listView);
    _pages->addWidget(scroll);
    root->addWidget(_pages, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("bizTagStockBindCancel"));
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_services.close)
            _services.close(this, false);
    });
    _save = new QPushButton(QStringLiteral("保存绑定"), this);
    _save->setObjectName(QStringLiteral("bizTagStockBindSave"));
    _save->setStyleSheet(
        QStringLiteral("QPushButton { background: #1F6FEB; color: white; border: none; border-radius: 4px; "
                       "padding: 6px 18px; } QPushButton:disabled { background: #9DBBF0; }"));
    connect(_save, &QPushButton::clicked, this, [this] { startDetached(save()); });
    buttons->addWidget(_cancel);
    buttons->addWidget(_save);
    root->addLayout(buttons);

    connect(_controller.get(), &BizTagStockBindController::changed, this, [this] { refresh(); });
    if (_services.scanHub) {
        QPointer<BizTagStockBindDialog> self(this);
        _registration = _services.scanHub->registerConsumer(
            QStringLiteral("biz_tag_stock_bind_dialog"),
            [self](BizTagCardScanEvent event) -> QCoro::Task<bool> {
                if (!self)
                    co_return false;
                QCoro::Task<bool> handled = self->handleGlobalCardScan(std::move(event));
                co_return co_await std::move(handled);
            },
            scanPriority, [self] { return self && self->_state->controlInteractive(); });
    }
    refresh();
    QPointer<BizTagStockBindDialog> self(this);
    startDetached(_controller->load([self] { return self && self->mounted(); }));
}

BizTagStockBindDialog::~BizTagStockBindDialog() {
    if (_registration)
        _registration->dispose();
}

bool BizTagStockBindDialog::mounted() const {
    return isWidgetMounted(this);
}

QCoro::Task<bool> BizTagStockBindDialog::handleGlobalCardScan(BizTagCardScanEvent event) {
    if (!mounted())
        co_return false;
    // A card read while another dialog comes to the front is dropped without a word.
    std::function<bool()> capture = _state->captureControlRequest();
    QCoro::Task<bool> handled = _controller->handleScan(event.cardNo, std::move(capture));
    co_return co_await std::move(handled);
}

QCoro::Task<> BizTagStockBindDialog::save() {
    QPointer<BizTagStockBindDialog> self(this);
    QCoro::Task<bool> saving = _controller->save([self] { return self && self->mounted(); });
    const bool saved = co_await std::move(saving);
    if (saved && self && _services.close)
        _services.close(this, true);
}

QWidget* BizTagStockBindDialog::batchCard(const QString& key) const {
    const auto found = _views.find(key);
    return found != _views.end() ? found->second.card : nullptr;
}

BizTagBinder* BizTagStockBindDialog::binder(const QString& key) const {
    const auto found = _views.find(key);
    return found != _views.end() ? found->second.binder : nullptr;
}

QLabel* BizTagStockBindDialog::batchState(const QString& key) const {
    const auto found = _views.find(key);
    return found != _views.end() ? found->second.state : nullptr;
}

BizTagBinderOptions BizTagStockBindDialog::binderOptions(const StockBatchVo& batch) const {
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
    o.forceContextUnit = true;
    o.checkUnitType = false;
    o.intent = BizTagBinderIntent::bind;
    o.syncReadTagsToTotal = false;
    o.quantitySyncStrategy = BizTagQuantitySyncStrategy::proportional;
    o.printEnabled = true;
    o.qrCreateEnabled = true;
    o.initiallyExpanded = true;
    o.collapsible = false;
    o.validateNodeTasks = false;
    o.listenGlobalCardScan = false;
    o.keepTagShelves = true;
    o.shelfAreaId = stock.managedAreaId;
    return o;
}

void BizTagStockBindDialog::buildBatches() {
    _built = true;
    const StockVo& stock = _controller->stock();
    const QString unitName = _services.unitName ? _services.unitName(stock.unitId) : QString();
    int row = 0;
    for (const StockBatchVo& batch : _controller->batches()) {
        const QString key = BizTagStockBindLogic::batchKey(batch);
        BatchView view;
        view.card = new QFrame(_listView);
        view.card->setObjectName(QStringLiteral("bizTagStockBindBatch"));
        view.card->setProperty(bizTagStockBindKeyProperty, key);
        view.card->setCursor(Qt::PointingHandCursor);
        view.card->installEventFilter(this);
        auto* column = new QVBoxLayout(view.card);
        column->setContentsMargins(12, 8, 12, 8);
        auto* line = new QHBoxLayout;
        view.mark = new QLabel(view.card);
        view.mark->setFixedWidth(18);
        line->addWidget(view.mark);
        const QString amount =
            _services.amountText ? _services.amountText(batch.amount, stock.unitId) : batch.amount.toString();
        view.title = new QLabel(
            BizTagStockBindLogic::batchCode(batch) + QStringLiteral(" - ") + amount + unitName, view.card);
        view.title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        line->addWidget(view.title, 1);
        view.state = new QLabel(view.card);
        view.state->setStyleSheet(QStringLiteral("color: #1F6FEB;"));
        line->addWidget(view.state);
        column->addLayout(line);
        view.binder = new BizTagBinder(_services.binder, binderOptions(batch), nullptr, view.card);
        column->addWidget(view.binder);
        _list->insertWidget(row++, view.card);
        _views[key] = view;
    }
}

void BizTagStockBindDialog::refresh() {
    const BizTagStockBindController& c = *_controller;
    _pages->setCurrentIndex(c.loading() ? 0 : 1);
    _save->setEnabled(!c.loading() && !c.saving());
    _save->setText(c.saving() ? QStringLiteral("保存中…") : QStringLiteral("保存绑定"));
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
        view.mark->setStyleSheet(selected ? QStringLiteral("color: #1F6FEB; font-size: 15px;")
                                          : QStringLiteral("color: #8A8F98; font-size: 15px;"));
        view.state->setText(!selected     ? QString()
                            : c.writing() ? QStringLiteral("正在写入...")
                                          : QStringLiteral("当前刷卡写入"));
        view.card->setStyleSheet(
            selected
                ? QStringLiteral("#bizTagStockBindBatch { border: 1.3px solid #1F6FEB; border-radius: 6px; "
                                 "background: #F3F8FF; }")
                : QStringLiteral("#bizTagStockBindBatch { border: 1px solid #D0D4DA; border-radius: 6px; "
                                 "background: white; }"));
        // A card read into the batch reaches its binder; the binder's own edits are already there.
        const BizTagList cards = c.cards(key);
        if (view.binder && cards != view.binder->controller().tags())
            view.binder->setOptions(binderOptions(batch));
    }
}

bool BizTagStockBindDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const QVariant key = watched->property(bizTagStockBindKeyProperty);
        if (key.isValid())
            _controller->selectBatch(key.toString());
    }
    return QFrame::eventFilter(watched, event);
}

QCoro::Task<bool> showBizTagStockBindDialog(QWidget* context, std::shared_ptr<StockVo> stock, QString itemId,
                                            std::optional<QString> batchId, bool defaultBatch) {
    const BizTagStockBindDialog::Services services = BizTagStockBindDialog::Services::fromApp(context);
    auto builder = [stock, itemId, batchId, defaultBatch, services](QWidget* parent) -> QWidget* {
        return new BizTagStockBindDialog(stock, itemId, batchId, defaultBatch, services, parent);
    };
    QFuture<QVariant> closed = showWorkspaceBusinessDialog(context, std::move(builder), false);
    try {
        const QVariant result = co_await closed;
        co_return result.toBool();
    } catch (const WorkspaceDialogUnavailable&) {
        co_return false;
    }
}
