#include "components/desktop/product/node_evo/button/card_button_launch.h"

#include "components/common/product/node_operation_amounts.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/product/node_evo/operation/node_operation_preview.h"
#include "components/desktop/product/state/item_order_carrier.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/app_dio.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QWidget>

namespace {

using Id = NodeCardButtonId;

std::shared_ptr<StockVo> cardLaunchStock(const std::shared_ptr<NodeVo>& node) {
    return std::dynamic_pointer_cast<StockVo>(node);
}

}  // namespace

CardButtonLaunchPorts CardButtonLaunchPorts::app() {
    CardButtonLaunchPorts ports;
    ports.currentTenant = [] { return AppDio::instance().currentTenant(); };
    ports.sameUnitType = [](const std::optional<QString>& a, const std::optional<QString>& b) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->unitBloc().compareUnitType(a, b);
    };
    ports.errorToast = [](const QString& text) { InfoUtils::error(text); };
    ports.refreshOrderList = [] { DataSourceFactory::instance().refreshDatasource(TableId::OrderList); };
    ports.refreshFeedbackList = [] {
        DataSourceFactory::instance().refreshDatasource(TableId::FeedbackList);
    };
    return ports;
}

CardButtonLauncher::CardButtonLauncher(ProductViewState& view, std::shared_ptr<StockVo> stock, QWidget* card,
                                       NodeOperationOpeners& openers, CardButtonLaunchPorts ports)
    : _view(&view), _stock(std::move(stock)), _card(card), _openers(openers), _ports(std::move(ports)) {
    if (view.curItemVo())
        _itemId = view.curItemVo()->id;
    // Noted for the safety-stock page: a refresh after it saved must still be for this tenant.
    if (_ports.currentTenant)
        _tenant = _ports.currentTenant();
}

CardButtonLauncher::Kind CardButtonLauncher::kindOf(NodeCardButtonId id) {
    switch (id) {
        case Id::sendOrder:
        case Id::returnOrder:
        case Id::directCustomerShipment:
        case Id::directCustomerReturn:
        case Id::purchaseReturn:
        case Id::tagBind:
        case Id::scrap:
            return Kind::withoutReceipt;
        case Id::processRecords:
        case Id::taskRecords:
        case Id::allocationRecords:
            return Kind::view;
        case Id::externalCycles:
        case Id::safetyStock:
            return Kind::direct;
        case Id::stockTransfer:
        case Id::badReturn:
            return Kind::targetSelection;
        case Id::selectTarget:
        case Id::cancel:
        case Id::cancelSelect:
            return Kind::selection;
        default:
            return Kind::withReceipt;
    }
}

NodeOperationLaunchInputs CardButtonLauncher::inputs(bool mobile) const {
    NodeOperationLaunchInputs in;
    in.stock = _stock;
    in.itemId = _itemId;
    in.context = _card;
    in.mobile = mobile;
    if (!_view || !_stock)
        return in;
    in.focusBatchId = _view->focusBatchId();
    const auto& nodes = _view->currentEditorGraphProjection().nodesById;
    if (_stock->id) {
        in.batchRoute = collectPhysicalBatchRouteNodeIds(*_stock->id, nodes);
        in.task = _view->getVisibaleTaskVo(*_stock->id);
    }
    if (_stock->children) {
        for (const auto& child : *_stock->children) {
            if (auto stock = cardLaunchStock(child))
                in.predecessors.push_back(stock);
        }
    }
    in.successor = cardLaunchStock(_stock->nextNode.lock());
    if (const auto* carrier = _view->itemOrderCarrier()) {
        in.sendOrders = carrier->sendOrderList();
        in.backOrders = carrier->backOrderList();
    }
    return in;
}

std::function<void()> CardButtonLauncher::afterSuccess(NodeCardButtonId id) const {
    QPointer<ProductViewState> view = _view;
    const CardButtonLaunchPorts ports = _ports;
    const bool outsource = _stock && _stock->type == QStringLiteral("Outsource");
    switch (id) {
        case Id::productIn:
            if (outsource)
                return {};
            return [ports] {
                if (ports.refreshFeedbackList)
                    ports.refreshFeedbackList();
            };
        case Id::sendOrder:
        case Id::returnOrder:
            return [view, ports] {
                if (view && view->itemOrderCarrier())
                    view->itemOrderCarrier()->setChanged();
                if (ports.refreshOrderList)
                    ports.refreshOrderList();
            };
        case Id::customerMaterialIn:
            return [view] {
                if (view && view->itemOrderCarrier())
                    view->itemOrderCarrier()->setChanged();
            };
        default:
            return {};
    }
}

CardButtonHandlerFactory CardButtonLauncher::factory() const {
    // The launcher outlives nothing it hands out: handlers copy what they need.
    auto self = std::make_shared<CardButtonLauncher>(*this);
    return [self](NodeCardButtonId id) -> CardButtonHandlers {
        if (kindOf(id) != Kind::selection && !self->_openers.find(id))
            return {};
        return {[self, id] { self->launch(id, false); }, [self, id] { self->launch(id, true); }};
    };
}

void CardButtonLauncher::launch(NodeCardButtonId id, bool mobile) const {
    if (!_view)
        return;
    ProductViewState& view = *_view;
    switch (kindOf(id)) {
        case Kind::selection: {
            if (id == Id::selectTarget) {
                // A node the selection does not accept ends it all the same.
                if (!view.completeWaitingSelect(_stock))
                    view.cancelWaitingSelectListen();
            } else {
                view.cancelWaitingSelectListen();
            }
            return;
        }
        case Kind::targetSelection:
            startTargetSelection(id, mobile);
            return;
        default:
            break;
    }
    NodeOperationOpener opener = _openers.find(id);
    if (!opener)
        return;
    NodeOperationLaunchInputs in = inputs(mobile);
    NodeOperationLauncher launcher(view);
    switch (kindOf(id)) {
        case Kind::withReceipt: {
            auto open = [opener, in](NodeOperationReceiptCallback capture) {
                return opener(in, std::move(capture));
            };
            startDetached(launcher.openDesktop(std::move(open), afterSuccess(id)));
            return;
        }
        case Kind::withoutReceipt: {
            auto open = [opener, in] { return opener(in, {}); };
            startDetached(launcher.openDesktopWithoutReceipt(std::move(open), afterSuccess(id)));
            return;
        }
        case Kind::view: {
            auto open = [opener, in]() -> QCoro::Task<> {
                auto shown = opener(in, {});
                co_await std::move(shown);
            };
            startDetached(
                [](NodeOperationLauncher launcher, std::function<QCoro::Task<>()> open) -> QCoro::Task<> {
                    auto opened = launcher.openDesktopView(std::move(open));
                    co_await std::move(opened);
                }(launcher, std::move(open)));
            return;
        }
        case Kind::direct: {
            if (id != Id::safetyStock) {
                startDetached([](NodeOperationOpener opener, NodeOperationLaunchInputs in) -> QCoro::Task<> {
                    auto shown = opener(std::move(in), {});
                    co_await std::move(shown);
                }(opener, std::move(in)));
                return;
            }
            // The safety-stock page reports that it saved: reload the product, unless the card,
            // the product or the tenant has changed meanwhile.
            QPointer<QWidget> card = _card;
            QPointer<ProductViewState> viewRef = _view;
            const std::optional<QString> itemId = _itemId;
            const std::optional<qint64> tenant = _tenant;
            const CardButtonLaunchPorts ports = _ports;
            startDetached([](NodeOperationOpener opener, NodeOperationLaunchInputs in, QPointer<QWidget> card,
                             QPointer<ProductViewState> view, std::optional<QString> itemId,
                             std::optional<qint64> tenant, CardButtonLaunchPorts ports) -> QCoro::Task<> {
                auto shown = opener(std::move(in), {});
                const bool saved = (co_await std::move(shown)).value_or(false);
                if (!saved || !card || !view || !itemId || !ports.currentTenant ||
                    ports.currentTenant() != tenant)
                    co_return;
                if (!view->curItemVo() || view->curItemVo()->id != itemId)
                    co_return;
                auto refresh = view->refresh();
                co_await std::move(refresh);
            }(opener, std::move(in), card, viewRef, itemId, tenant, ports));
            return;
        }
        default:
            return;
    }
}

void CardButtonLauncher::startTargetSelection(NodeCardButtonId id, bool mobile) const {
    if (!_view || _view->operationPreviewing() || !_stock)
        return;
    ProductViewState& view = *_view;
    NodeOperationOpener opener = _openers.find(id);
    if (!opener)
        return;
    const QPointer<QWidget> card = _card;
    const std::shared_ptr<StockVo> source = _stock;
    const std::optional<QString> itemId = view.curItemVo() ? view.curItemVo()->id : std::nullopt;
    QPointer<ProductViewState> viewRef = _view;
    // Whether the card that started it is still there, for the same node and product.
    auto alive = [card, source, viewRef, itemId] {
        return card && viewRef && viewRef->curItemVo() && viewRef->curItemVo()->id == itemId;
    };
    ProductViewState::NodeTest test;
    if (id == Id::badReturn && source->id) {
        const QSet<QString> targets =
            visibleQualityRollbackTargets(view.currentEditorGraphProjection().visiblePaths, *source->id);
        test = [targets](const NodeVo& node) { return node.id && targets.contains(*node.id); };
    }
    const NodeOperationLaunchInputs base = inputs(mobile);
    const CardButtonLaunchPorts ports = _ports;
    auto callback = [id, alive, viewRef, base, opener, ports](std::shared_ptr<NodeVo> picked) {
        auto target = cardLaunchStock(picked);
        if (!target || !alive())
            return;
        viewRef->setCurNodeVo(picked);
        if (id == Id::stockTransfer &&
            !(ports.sameUnitType && ports.sameUnitType(base.stock->unitId, target->unitId))) {
            if (ports.errorToast)
                ports.errorToast(QStringLiteral("节点的单位类型不同，无法进行调拨转移"));
            return;
        }
        NodeOperationLaunchInputs in = base;
        in.target = target;
        NodeOperationLauncher launcher(*viewRef);
        auto open = [opener, in](NodeOperationReceiptCallback capture) {
            return opener(in, std::move(capture));
        };
        startDetached(launcher.openDesktop(std::move(open)));
    };
    view.setWaitingSelectListen(source, std::move(callback), std::move(test));
}
