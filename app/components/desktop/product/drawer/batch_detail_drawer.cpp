#include "components/desktop/product/drawer/batch_detail_drawer.h"

#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/change_log_view.h"
#include "components/desktop/common/clickable_frame.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/product/drawer/batch_detail_logic.h"
#include "components/desktop/product/node/node_factory.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "dao/common_dao.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/date_format_utils.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QCoroSignal>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QLabel* batchDetailLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

QString batchDetailColor(QRgb rgb) {
    return QColor::fromRgba(rgb).name();
}

QWidget* batchDetailSection(const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 4);
    layout->addWidget(batchDetailLabel(QStringLiteral("▍"), QStringLiteral("color:#2C80FF;"), row));
    layout->addWidget(batchDetailLabel(title, QStringLiteral("font-weight:bold;color:#172033;"), row));
    layout->addStretch(1);
    return row;
}

QWidget* batchDetailNodeDisplay(const std::shared_ptr<StockVo>& node, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const NodeInformation& info = NodeFactory::getInformation(node->type);
    layout->addWidget(
        batchDetailLabel(info.label,
                         QStringLiteral("color:%1;background:%2;border-radius:3px;padding:0 4px;")
                             .arg(info.mainColor.name(), info.backgroundColor.name()),
                         box));
    QString name = node->name.value_or(QString());
    if (node->partName && !node->partName->isEmpty())
        name += QLatin1Char('-') + *node->partName;
    layout->addWidget(batchDetailLabel(name, QString(), box));
    layout->addStretch(1);
    return box;
}

}  // namespace

BatchDetailPorts BatchDetailPorts::app() {
    BatchDetailPorts ports;
    ports.load = [](QString path) { return CommonDao::load(std::move(path)); };
    ports.loadList = [](QString path) { return CommonDao::loadList(std::move(path)); };
    ports.units = []() -> const LocalUnitBloc* {
        BlocProvider* provider = BlocProvider::instance();
        return provider ? &provider->unitBloc() : nullptr;
    };
    ports.openChangeLog = [](QWidget* context, QString batchId) {
        auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
        ChangeLogController::Loader loader = [dao, batchId] {
            return dao->load(QStringLiteral("batch"), batchId);
        };
        ChangeLogServices services = ChangeLogServices::app(BlocProvider::of(context), dao);
        openWorkspaceBusinessView(context, [loader, services](QWidget* parent) -> QWidget* {
            return new ChangeLogDialog(loader, services, parent);
        });
    };
    return ports;
}

// ---- shared body

namespace batch_detail_view {

QWidget* movementCard(const StockAllocationVo& record, const LocalUnitBloc& units,
                      const std::optional<QString>& itemId, bool mobile, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("movement-card"));
    const QString stripe =
        batchDetailColor(batch_detail::typeColor(record.nodeStock ? record.nodeStock->type : std::nullopt));
    card->setStyleSheet(
        QStringLiteral("#movement-card{background:%1;border-left:%2px solid %3;border-radius:%4px;}")
            .arg(mobile ? QStringLiteral("white") : QStringLiteral("#F8FAFC"))
            .arg(mobile ? 6 : 5)
            .arg(stripe)
            .arg(mobile ? 8 : 4));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 6, 8, 6);
    column->setSpacing(2);
    auto* first = new QHBoxLayout();
    first->addWidget(batchDetailLabel(
        DateFormatUtils::formatToDateTime(record.createDate ? record.createDate->toDateTime() : QDateTime()),
        QStringLiteral("color:#98A2B3;"), card));
    first->addStretch(1);
    if (batch_detail::isForeignRecord(record.belongItemId, itemId)) {
        ShowItemOptions marker;
        marker.iconOnly = true;
        auto* item = new ShowItem(record.belongItemId, marker, card);
        item->setObjectName(QStringLiteral("foreign-product"));
        first->addWidget(item);
    }
    column->addLayout(first);
    auto* second = new QHBoxLayout();
    second->setSpacing(0);
    if (record.stockType > 0) {
        ShowBasicOptions red;
        auto* label = new ShowDic(QStringLiteral("biz_stock_type"), QString::number(record.stockType), false,
                                  red, card);
        label->setObjectName(QStringLiteral("stock-type-label"));
        label->setStyleSheet(QStringLiteral("color:%1;").arg(batchDetailColor(batch_detail::kRed)));
        auto* open = batchDetailLabel(QStringLiteral("("), QStringLiteral("color:#E81123;"), card);
        auto* close = batchDetailLabel(QStringLiteral(")"), QStringLiteral("color:#E81123;"), card);
        second->addWidget(open);
        second->addWidget(label);
        second->addWidget(close);
    }
    auto* text =
        batchDetailLabel(batch_detail::showText(record, units), QStringLiteral("color:#344054;"), card);
    text->setObjectName(QStringLiteral("movement-text"));
    text->setWordWrap(true);
    second->addWidget(text, 1);
    column->addLayout(second);
    return card;
}

void fill(QVBoxLayout* column, QWidget* parent, const MatBatchVo& batch, const LocalUnitBloc& units,
          const Options& options, const Actions& actions) {
    column->addWidget(batchDetailSection(QStringLiteral("基本信息"), parent));
    auto* code = batchDetailLabel(QStringLiteral("#") + batch.code,
                                  QStringLiteral("font-weight:bold;font-size:16px;color:#172033;"), parent);
    code->setObjectName(QStringLiteral("batch-code"));
    code->setWordWrap(options.mobile);
    column->addWidget(code);
    if (batch.manualNo)
        column->addWidget(batchDetailLabel(QStringLiteral("手册号：") + *batch.manualNo, QString(), parent));

    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("quantity-box"));
    box->setStyleSheet(QStringLiteral("#quantity-box{background:#F5F7FA;border-radius:6px;}"));
    auto* boxRow = new QHBoxLayout(box);
    auto* left = new QVBoxLayout();
    left->addWidget(batchDetailLabel(QStringLiteral("当前数量"), QStringLiteral("color:#667085;"), box));
    auto* current = batchDetailLabel(
        units.amountToStringByUnitNullable(batch.totalAmount.value_or(Decimal()), batch.unitId),
        QStringLiteral("font-weight:bold;color:%1;").arg(batchDetailColor(batch_detail::kBlue)), box);
    current->setObjectName(QStringLiteral("current-amount"));
    left->addWidget(current);
    if (batch_detail::showsDefective(batch)) {
        auto* bad = batchDetailLabel(
            QStringLiteral("(") + units.amountToStringByUnitNullable(batch.badTotalAmount, batch.unitId) +
                QStringLiteral(" 不良)"),
            QStringLiteral("color:%1;").arg(batchDetailColor(batch_detail::kAmber)), box);
        bad->setObjectName(QStringLiteral("defective-amount"));
        left->addWidget(bad);
    }
    boxRow->addLayout(left, 1);
    auto* rule = new QFrame(box);
    rule->setFrameShape(QFrame::VLine);
    rule->setStyleSheet(QStringLiteral("color:#E4E7EC;"));
    boxRow->addWidget(rule);
    auto* right = new QVBoxLayout();
    right->addWidget(batchDetailLabel(QStringLiteral("初始数量"), QStringLiteral("color:#667085;"), box));
    right->addWidget(batchDetailLabel(
        units.amountToStringByUnitNullable(batch.originAmount.value_or(Decimal()), batch.unitId),
        QStringLiteral("font-weight:bold;"), box));
    right->addStretch(1);
    boxRow->addLayout(right, 1);
    column->addWidget(box);

    for (const QString& label : batch_detail::infoRowLabels(batch, options.mobile)) {
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("info-row"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        auto* name = batchDetailLabel(label, QStringLiteral("color:#98A2B3;"), row);
        name->setFixedWidth(70);
        layout->addWidget(name);
        QWidget* value = nullptr;
        if (label == u"创建人") {
            value = new ShowUser(batch.createUserId, batch.createByAi, {}, row);
        } else if (label == u"客户") {
            value = new ShowCustomer(batch.targetCustomerId, {}, row);
        } else if (label == u"创建时间") {
            value = batchDetailLabel(DateFormatUtils::formatToDate(
                                         batch.createDate ? batch.createDate->toDateTime() : QDateTime()),
                                     QString(), row);
        } else if (label == u"起始节点") {
            value = batchDetailNodeDisplay(batch.eventNodeStock, row);
        } else if (label == u"目标节点") {
            value = batchDetailNodeDisplay(batch.targetNodeStock, row);
        } else if (label == u"预计完成") {
            value = batchDetailLabel(DateFormatUtils::formatToDateTime(batch.targetTime->toDateTime()),
                                     QString(), row);
        } else if (label == u"父批次") {
            value = batchDetailLabel(
                QStringLiteral("#") + batch.parentMatBatch->code,
                options.mobile ? QStringLiteral("color:#2C80FF;font-weight:600;") : QString(), row);
        } else {
            auto* memo = batchDetailLabel(*batch.memo,
                                          options.mobile ? QStringLiteral("color:#667085;") : QString(), row);
            memo->setWordWrap(true);
            value = memo;
        }
        layout->addWidget(value, 1);
        column->addWidget(row);
    }

    const std::vector<batch_detail::RelatedTile> tiles = batch_detail::relatedTiles(batch, units);
    auto section = [&](batch_detail::RelatedSection kind, const QString& title, bool always) {
        std::vector<const batch_detail::RelatedTile*> mine;
        for (const auto& tile : tiles) {
            if (tile.section == kind)
                mine.push_back(&tile);
        }
        if (mine.empty() && !always)
            return;
        column->addWidget(batchDetailSection(title, parent));
        if (mine.empty()) {
            auto* empty = batchDetailLabel(
                options.mobile ? QStringLiteral("无数据") : QStringLiteral("无"),
                QStringLiteral("background:%1;color:#98A2B3;border-radius:6px;padding:10px;")
                    .arg(options.mobile ? QStringLiteral("white") : QStringLiteral("#F5F7FA")),
                parent);
            empty->setObjectName(QStringLiteral("empty-derived"));
            empty->setAlignment(Qt::AlignCenter);
            column->addWidget(empty);
            return;
        }
        for (const batch_detail::RelatedTile* tile : mine) {
            const bool selected = options.selectBatchId && *options.selectBatchId == tile->selectId;
            auto* card = new ClickableFrame(
                [select = actions.select, t = *tile] {
                    if (select)
                        select(t.selectId, t.code, t.eventNodeId, t.targetNodeId);
                },
                parent);
            card->setObjectName(QStringLiteral("related-tile"));
            card->setProperty("selectId", tile->selectId);
            card->setProperty("selected", selected);
            card->setStyleSheet(
                selected
                    ? QStringLiteral(
                          "#related-tile{background:#E6F0FF;border:1.5px solid #2C80FF;border-radius:10px;}")
                    : QStringLiteral(
                          "#related-tile{background:%1;border:1px solid #E2E8F0;border-radius:10px;}"
                          "#related-tile:hover{background:#FBFCFE;}")
                          .arg(options.mobile ? QStringLiteral("white") : QStringLiteral("#F5F7FA")));
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(10, 6, 6, 6);
            auto* texts = new QVBoxLayout();
            QString title = batch_detail::tileTitle(*tile);
            if (options.mobile)
                title = QLatin1Char('#') + tile->code + QStringLiteral("  数量: ") + tile->amountText;
            auto* titleLabel = batchDetailLabel(title, QStringLiteral("color:#172033;"), card);
            titleLabel->setObjectName(QStringLiteral("tile-title"));
            texts->addWidget(titleLabel);
            texts->addWidget(batchDetailLabel(QStringLiteral("-> ") + tile->nodeText,
                                              QStringLiteral("font-weight:bold;color:#344054;"), card));
            row->addLayout(texts, 1);
            const bool openable = tile->openItemId && actions.open &&
                                  !(options.mobile && kind == batch_detail::RelatedSection::derived);
            if (openable) {
                auto* open = new QToolButton(card);
                open->setObjectName(QStringLiteral("open-related"));
                open->setText(options.mobile ? QStringLiteral("›") : QStringLiteral("↗"));
                open->setAutoRaise(true);
                QObject::connect(open, &QToolButton::clicked, card, [o = actions.open, t = *tile] {
                    o(*t.openItemId, t.eventNodeId, t.openBatch);
                });
                row->addWidget(open);
            }
            column->addWidget(card);
        }
    };
    section(batch_detail::RelatedSection::derived, QStringLiteral("衍生批次"), true);
    section(batch_detail::RelatedSection::source, QStringLiteral("来源"), false);
    section(batch_detail::RelatedSection::destination, QStringLiteral("去向"), false);

    column->addWidget(batchDetailSection(
        options.showAll ? QStringLiteral("全部有效流转记录") : QStringLiteral("关键流转记录"), parent));
    const auto& records = options.showAll ? batch.allocationList : batch.allocationFinalList;
    if (records) {
        for (const StockAllocationVo& record : *records)
            column->addWidget(movementCard(record, units, options.itemId, options.mobile, parent));
    }
    if (!options.showAll) {
        if (options.loadingAll) {
            auto* ring = new QProgressBar(parent);
            ring->setObjectName(QStringLiteral("load-all-progress"));
            ring->setRange(0, 0);
            ring->setFixedSize(20, 20);
            ring->setTextVisible(false);
            column->addWidget(ring, 0, Qt::AlignHCenter);
        } else {
            auto* link = new QPushButton(QStringLiteral("查看全部有效流转记录"), parent);
            link->setObjectName(QStringLiteral("load-all"));
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setStyleSheet(QStringLiteral("color:#2C80FF;font-size:13px;border:none;"));
            QObject::connect(link, &QPushButton::clicked, parent, [load = actions.loadAll] {
                if (load)
                    load();
            });
            column->addWidget(link, 0, Qt::AlignHCenter);
        }
    }
    column->addStretch(1);
}

}  // namespace batch_detail_view

// ---- BatchDetialDrawer

BatchDetialDrawer::BatchDetialDrawer(MatBatchVo matBatchVo, ProductViewState& viewState,
                                     std::optional<QString> itemId, std::function<void()> onClose,
                                     WorkspaceControlSourcePtr workspaceSource, BatchDetailPorts ports,
                                     QWidget* parent)
    : QFrame(parent)
    , _matBatchVo(std::move(matBatchVo))
    , _viewState(viewState)
    , _itemId(std::move(itemId))
    , _onClose(std::move(onClose))
    , _workspaceSource(std::move(workspaceSource))
    , _ports(std::move(ports)) {
    setObjectName(QStringLiteral("batch-detail-drawer"));
    setFixedWidth(kWidth);
    setStyleSheet(QStringLiteral("#batch-detail-drawer{background:white;border-left:1px solid #D0D5DD;}"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(-4, 0);
    shadow->setColor(QColor(0, 0, 0, 40));
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 10, 0);
    auto* header = new QHBoxLayout();
    header->addWidget(batchDetailLabel(QStringLiteral("批次详情"),
                                       QStringLiteral("font-size:16px;font-weight:600;"), this));
    header->addStretch(1);
    if (_matBatchVo.id) {
        _more = new QToolButton(this);
        _more->setObjectName(QStringLiteral("batch-more"));
        _more->setText(QStringLiteral("⋯"));
        _more->setToolTip(QStringLiteral("更多操作"));
        _more->setAutoRaise(true);
        _more->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(_more);
        QAction* log = menu->addAction(QStringLiteral("变更记录"));
        connect(log, &QAction::triggered, this, [this] {
            if (_ports.openChangeLog && _matBatchVo.id)
                _ports.openChangeLog(this, *_matBatchVo.id);
        });
        _more->setMenu(menu);
        header->addWidget(_more);
    }
    if (_onClose) {
        _close = new QToolButton(this);
        _close->setObjectName(QStringLiteral("batch-close"));
        _close->setText(QStringLiteral("✕"));
        _close->setAutoRaise(true);
        connect(_close, &QToolButton::clicked, this, [this] { startDetached(close()); });
        header->addWidget(_close);
    }
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#E4E7EC;"));
    column->addWidget(divider);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(_scroll, 1);

    if (_onClose) {
        _slide = 1.0;
        _slider = new QVariantAnimation(this);
        _slider->setDuration(kSlideMs);
        _slider->setEasingCurve(QEasingCurve::OutCubic);
        connect(_slider, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            _slide = value.toDouble();
            place();
        });
        _slider->setStartValue(1.0);
        _slider->setEndValue(0.0);
        _slider->start();
        if (parent)
            parent->installEventFilter(this);
    }
    connect(&_viewState, &ProductViewState::changed, this, &BatchDetialDrawer::followView);
    _selectBatchId = _viewState.focusBatchId();
    rebuild();
    startDetached(loadBatchDetail());
}

BatchDetialDrawer::~BatchDetialDrawer() = default;

WorkspaceControlSourcePtr BatchDetialDrawer::source() const {
    return _workspaceSource ? _workspaceSource : DesktopWorkspaceControls::maybeOf(this);
}

bool BatchDetialDrawer::alive() const {
    const WorkspaceControlSourcePtr s = source();
    return !s || s->alive();
}

void BatchDetialDrawer::followView() {
    if (_viewState.focusBatchId() != _selectBatchId) {
        _selectBatchId = _viewState.focusBatchId();
        rebuild();
    }
}

void BatchDetialDrawer::setSelectBatchId(const std::optional<QString>& batchId,
                                         const std::optional<QString>& batchCode,
                                         const std::optional<QString>& eventNodeId,
                                         const std::optional<QString>& targetNodeId) {
    _selectBatchId = batchId;
    rebuild();
    ProductViewState::NodeTest test;
    if (batchId) {
        test = [batchId, targetNodeId](const NodeVo& node) {
            const auto* stock = dynamic_cast<const StockVo*>(&node);
            return stock && stock->checkBatchExists(batchId, targetNodeId);
        };
    }
    _viewState.setFocusBatchId(batchId, batchCode, eventNodeId, targetNodeId, std::move(test));
}

QCoro::Task<> BatchDetialDrawer::loadBatchDetail() {
    if (!_matBatchVo.id || !_ports.load)
        co_return;
    QPointer<BatchDetialDrawer> self(this);
    auto request = _ports.load(batch_detail::detailPath(*_matBatchVo.id));
    const std::optional<JsonObject> body = co_await std::move(request);
    if (!self || !body || !alive())
        co_return;
    _matBatchVo = MatBatchVo::fromJson(JsonValue(*body));
    rebuild();
}

QCoro::Task<> BatchDetialDrawer::loadAllAllocations() {
    if (!_matBatchVo.id || !_ports.loadList || _isLoadingAll)
        co_return;
    _isLoadingAll = true;
    rebuild();
    QPointer<BatchDetialDrawer> self(this);
    try {
        auto request = _ports.loadList(batch_detail::allAllocationsPath(*_matBatchVo.id));
        const std::optional<JsonArray> list = co_await std::move(request);
        if (self && list && alive()) {
            std::vector<StockAllocationVo> records;
            for (const JsonValue& entry : *list)
                records.push_back(StockAllocationVo::fromJson(entry));
            _matBatchVo.allocationList = std::move(records);
            _showAllAllocations = true;
        }
    } catch (const std::exception&) {
        debugPrint(QStringLiteral("加载全部流转记录失败: ") + describeError(std::current_exception()));
    }
    if (self && alive()) {
        _isLoadingAll = false;
        rebuild();
    }
}

QCoro::Task<> BatchDetialDrawer::close() {
    if (!_onClose)
        co_return;
    QPointer<BatchDetialDrawer> self(this);
    if (_slider) {
        _slider->stop();
        _slider->setStartValue(_slide);
        _slider->setEndValue(1.0);
        _slider->setEasingCurve(QEasingCurve::InCubic);
        _slider->start();
        co_await qCoro(_slider, &QVariantAnimation::finished);
    }
    if (self && _onClose)
        _onClose();
}

void BatchDetialDrawer::rebuild() {
    const LocalUnitBloc* units = _ports.units ? _ports.units() : nullptr;
    if (!units)
        return;
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 4, 10);
    column->setSpacing(6);
    batch_detail_view::Options options;
    options.itemId = _itemId;
    options.selectBatchId = _selectBatchId;
    options.showAll = _showAllAllocations;
    options.loadingAll = _isLoadingAll;
    batch_detail_view::Actions actions;
    QPointer<BatchDetialDrawer> self(this);
    actions.select = [self](const QString& id, const QString& code, std::optional<QString> node,
                            std::optional<QString> target) {
        if (self)
            self->setSelectBatchId(id, code, node, target);
    };
    if (_ports.openProduct) {
        actions.open = [self](QString itemId, std::optional<QString> nodeId, MatBatchVo batch) {
            if (self)
                self->_ports.openProduct(self, std::move(itemId), std::move(nodeId), std::move(batch),
                                         self->source());
        };
    }
    actions.loadAll = [self] {
        if (self)
            startDetached(self->loadAllAllocations());
    };
    batch_detail_view::fill(column, body, _matBatchVo, *units, options, actions);
    // Replaced after the event that built the old body has finished with it.
    QWidget* old = _scroll->takeWidget();
    _scroll->setWidget(body);
    _body = body;
    if (old)
        old->deleteLater();
}

QStringList BatchDetialDrawer::shownTexts() const {
    QStringList texts;
    if (!_body)
        return texts;
    for (QLabel* label : _body->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    for (QPushButton* button : _body->findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

void BatchDetialDrawer::place() {
    QWidget* host = parentWidget();
    if (!host || !_onClose)
        return;
    const int x = host->width() - kWidth + int(_slide * kWidth);
    setGeometry(x, 0, kWidth, host->height());
}

void BatchDetialDrawer::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
}

bool BatchDetialDrawer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}
