#include "components/mobile/product/drawer/batch_detail_drawer_mobile.h"

#include "components/desktop/product/drawer/batch_detail_logic.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

BatchDetialDrawerMobile::BatchDetialDrawerMobile(MatBatchVo matBatchVo, std::optional<QString> itemId,
                                                 BatchDetailPorts ports, QWidget* parent)
    : QWidget(parent)
    , _matBatchVo(std::move(matBatchVo))
    , _itemId(std::move(itemId))
    , _ports(std::move(ports)) {
    setObjectName(QStringLiteral("batch-detail-mobile"));
    setStyleSheet(QStringLiteral("#batch-detail-mobile{background:#F5F7FA;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("mobile-app-bar"));
    bar->setStyleSheet(QStringLiteral("#mobile-app-bar{background:white;border-bottom:1px solid #E4E7EC;}"));
    auto* row = new QHBoxLayout(bar);
    _back = new QToolButton(bar);
    _back->setObjectName(QStringLiteral("mobile-back"));
    _back->setText(QStringLiteral("‹"));
    _back->setAutoRaise(true);
    connect(_back, &QToolButton::clicked, this, &BatchDetialDrawerMobile::closeRequested);
    row->addWidget(_back);
    auto* title = new QLabel(QStringLiteral("批次详情"), bar);
    title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600;"));
    row->addWidget(title, 1);
    if (_matBatchVo.id) {
        _more = new QToolButton(bar);
        _more->setObjectName(QStringLiteral("mobile-batch-more"));
        _more->setText(QStringLiteral("⋮"));
        _more->setToolTip(QStringLiteral("更多操作"));
        _more->setAutoRaise(true);
        _more->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(_more);
        QAction* history = menu->addAction(QStringLiteral("变更记录"));
        history->setData(QStringLiteral("history"));
        connect(history, &QAction::triggered, this, [this] {
            if (_ports.openChangeLog && _matBatchVo.id)
                _ports.openChangeLog(this, *_matBatchVo.id);
        });
        _more->setMenu(menu);
        row->addWidget(_more);
    }
    column->addWidget(bar);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(_scroll, 1);
    rebuild();
    startDetached(loadBatchDetail());
}

void BatchDetialDrawerMobile::setSelectBatchId(const QString& batchId) {
    _selectBatchId = batchId;
    rebuild();
}

QCoro::Task<> BatchDetialDrawerMobile::loadBatchDetail() {
    if (!_matBatchVo.id || !_ports.load)
        co_return;
    QPointer<BatchDetialDrawerMobile> self(this);
    auto request = _ports.load(batch_detail::detailPath(*_matBatchVo.id));
    const std::optional<JsonObject> body = co_await std::move(request);
    if (!self || !body)
        co_return;
    _matBatchVo = MatBatchVo::fromJson(JsonValue(*body));
    rebuild();
}

QCoro::Task<> BatchDetialDrawerMobile::loadAllAllocations() {
    if (!_matBatchVo.id || !_ports.loadList || _isLoadingAll)
        co_return;
    _isLoadingAll = true;
    rebuild();
    QPointer<BatchDetialDrawerMobile> self(this);
    try {
        auto request = _ports.loadList(batch_detail::allAllocationsPath(*_matBatchVo.id));
        const std::optional<JsonArray> list = co_await std::move(request);
        if (self && list) {
            std::vector<StockAllocationVo> records;
            for (const JsonValue& entry : *list)
                records.push_back(StockAllocationVo::fromJson(entry));
            _matBatchVo.allocationList = std::move(records);
            _showAllAllocations = true;
        }
    } catch (const std::exception&) {
        debugPrint(QStringLiteral("加载全部流转记录失败: ") + describeError(std::current_exception()));
    }
    if (self) {
        _isLoadingAll = false;
        rebuild();
    }
}

void BatchDetialDrawerMobile::rebuild() {
    const LocalUnitBloc* units = _ports.units ? _ports.units() : nullptr;
    if (!units)
        return;
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(8);
    batch_detail_view::Options options;
    options.mobile = true;
    options.itemId = _itemId;
    options.selectBatchId = _selectBatchId;
    options.showAll = _showAllAllocations;
    options.loadingAll = _isLoadingAll;
    batch_detail_view::Actions actions;
    QPointer<BatchDetialDrawerMobile> self(this);
    actions.select = [self](const QString& id, const QString&, std::optional<QString>,
                            std::optional<QString>) {
        if (self)
            self->setSelectBatchId(id);
    };
    if (_ports.openProduct) {
        actions.open = [self](QString itemId, std::optional<QString> nodeId, MatBatchVo batch) {
            if (self)
                self->_ports.openProduct(self, std::move(itemId), std::move(nodeId), std::move(batch), {});
        };
    }
    actions.loadAll = [self] {
        if (self)
            startDetached(self->loadAllAllocations());
    };
    batch_detail_view::fill(column, body, _matBatchVo, *units, options, actions);
    QWidget* old = _scroll->takeWidget();
    _scroll->setWidget(body);
    _body = body;
    if (old)
        old->deleteLater();
}

QStringList BatchDetialDrawerMobile::shownTexts() const {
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
