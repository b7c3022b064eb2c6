#include "components/desktop/product/node_evo/parts/stock_extra_flyout.h"

#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/state/card_state.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/stock_vo.h"
#include "utils/app_device_idiom.h"
#include "utils/app_scope.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

StockExtraRecordLists& StockExtraRecordLists::instance() {
    return AppScope::require().service<StockExtraRecordLists>();
}

StockExtraFlyoutPorts StockExtraFlyoutPorts::app() {
    StockExtraFlyoutPorts ports;
    ports.desktop = isDesktop();
    ports.openDialog = [](QWidget* context, std::function<QWidget*(QWidget*)> content) {
        // A dialog that cannot be shown is ignored.
        openWorkspaceBusinessView(context, std::move(content));
    };
    ports.pushPage = [](QWidget* context, std::function<QWidget*(QWidget*)> content) {
        QFuture<QVariant> page = pushMaterialPage(context, std::move(content));
        Q_UNUSED(page);
    };
    ports.room = [](QWidget* context) {
        // Inside a dialog the dialog's size, else the screen's as it is now.
        QWidget* window = context ? context->window() : nullptr;
        if (window && window->windowType() == Qt::Dialog)
            return window->size();
        QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->size() : QSize(1904, 1072);
    };
    return ports;
}

StockExtraFlyout::StockExtraFlyout(QWidget* display, std::shared_ptr<StockVo> stock, ExtraMode mode,
                                   ProductViewState* view, StockExtraFlyoutPorts ports, QWidget* parent)
    : QAbstractButton(parent)
    , _display(display)
    , _stock(std::move(stock))
    , _mode(mode)
    , _view(view)
    , _ports(std::move(ports)) {
    setObjectName(QStringLiteral("stock-extra-flyout"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (display) {
        layout->addWidget(display);
        display->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    connect(this, &QAbstractButton::clicked, this, &StockExtraFlyout::open);
}

QSize StockExtraFlyout::sizeHint() const {
    return _display ? _display->sizeHint() : QSize(10, 10);
}

void StockExtraFlyout::paintEvent(QPaintEvent*) {
    // A link: underlined while the pointer rests on it.
    if (!underMouse())
        return;
    QPainter p(this);
    p.setPen(QPen(QColor::fromRgba(0xFF3780F4), 1));
    p.drawLine(QPointF(0, height() - 1), QPointF(width(), height() - 1));
}

void StockExtraFlyout::open() {
    if (!_stock || !_stock->id)
        return;
    if (_view)
        _view->setCurNodeVo(_stock);
    const JsonObject conditions = stockExtraFlyoutConditions(*_stock->id, _mode);
    const StockExtraRecordLists& lists = StockExtraRecordLists::instance();
    if (!_ports.desktop) {
        const StockExtraRecordLists::Builder page = lists.mobile();
        if (page && _ports.pushPage)
            _ports.pushPage(this, [page, conditions](QWidget* parent) { return page(conditions, parent); });
        return;
    }
    const StockExtraRecordLists::Builder list = lists.desktop();
    if (!list || !_ports.openDialog)
        return;
    const QSize room = _ports.room ? _ports.room(this) : QSize(1904, 1072);
    const QSize box(int(std::floor(room.width() * 0.95)), int(std::floor(room.height() * 0.95)));
    const int listHeight = int(std::floor(box.height() * 0.8));
    _ports.openDialog(this, [list, conditions, box, listHeight](QWidget* parent) {
        auto* frame = new QWidget(parent);
        frame->setObjectName(QStringLiteral("stock-extra-records"));
        frame->setMaximumSize(box);
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        QWidget* records = list(conditions, frame);
        records->setFixedHeight(listHeight);
        column->addWidget(records);
        return frame;
    });
}

FlyoutTargetContainer::FlyoutTargetContainer(CardState* cardState, QWidget* child, QWidget* parent)
    : QWidget(parent), _child(child) {
    setObjectName(QStringLiteral("flyout-target"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    if (cardState)
        cardState->setFlyoutTarget(child);
}
