#include "pages/desktop/workbenches/show_item_dialog.h"

#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/product/drawer/batch_detail_drawer.h"
#include "components/desktop/product/graph/work_panel.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/product_view_layout_controls.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QSize showItemDialogScreen(QWidget* context) {
    QScreen* screen = context ? context->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableSize() : QSize(1904, 1072);
}

std::optional<QString> showItemDialogText(const QVariantMap& map, const char* key) {
    const QVariant v = map.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

}  // namespace

QVariantMap ShowItemDialogArgs::toVariant() const {
    QVariantMap map;
    map.insert(QStringLiteral("itemId"), itemId);
    if (initCurNodeId)
        map.insert(QStringLiteral("initCurNodeId"), *initCurNodeId);
    if (focusBatchId)
        map.insert(QStringLiteral("focusBatchId"), *focusBatchId);
    if (matBatchVo)
        map.insert(QStringLiteral("matBatchVo"), JsonWriter::write(matBatchVo->toJson()));
    if (orderList) {
        JsonArray orders;
        for (const OrderVo& order : *orderList)
            orders.append(order.toJson());
        map.insert(QStringLiteral("orderList"), JsonWriter::write(JsonValue(std::move(orders))));
    }
    map.insert(QStringLiteral("initialMode"), initialMode);
    return map;
}

ShowItemDialogArgs ShowItemDialogArgs::fromVariant(const QVariant& value) {
    ShowItemDialogArgs args;
    // The machine status board asks with its own request.
    if (value.metaType() == QMetaType::fromType<ShowItemDialogRequest>()) {
        const auto request = value.value<ShowItemDialogRequest>();
        args.itemId = request.itemId;
        args.initCurNodeId = request.initCurNodeId;
        return args;
    }
    const QVariantMap map = value.toMap();
    args.itemId = map.value(QStringLiteral("itemId")).toString();
    args.initCurNodeId = showItemDialogText(map, "initCurNodeId");
    args.focusBatchId = showItemDialogText(map, "focusBatchId");
    if (const auto batch = showItemDialogText(map, "matBatchVo"))
        args.matBatchVo = MatBatchVo::fromJson(JsonReader::parse(*batch));
    if (const auto orders = showItemDialogText(map, "orderList")) {
        std::vector<OrderVo> list;
        for (const JsonValue& order : JsonReader::parse(*orders).toArray())
            list.push_back(OrderVo::fromJson(order));
        args.orderList = std::move(list);
    }
    args.initialMode = map.value(QStringLiteral("initialMode")).toInt();
    return args;
}

ShowItemDialogContent::ShowItemDialogContent(ShowItemDialogArgs args, QSize screen, QWidget* parent)
    : ShowItemDialogContent(std::move(args), screen, ProductViewPorts::app(), parent) {}

ShowItemDialogContent::ShowItemDialogContent(ShowItemDialogArgs args, QSize screen, const ProductViewPorts& ports,
                                             QWidget* parent)
    : QWidget(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("show-item-dialog"));
    build(ports, screen);
}

ShowItemDialogContent::~ShowItemDialogContent() {
    // The canvas and the drawer follow the state: they go before it.
    delete _canvasBox;
    _canvasBox = nullptr;
    delete _drawer;
    _drawer = nullptr;
    if (_state)
        _state->dispose();
}

void ShowItemDialogContent::build(const ProductViewPorts& ports, QSize screen) {
    ProductViewStateOptions options;
    options.initItemId = _args.itemId;
    options.initialMode = _args.initialMode;
    options.orderList = _args.orderList;
    options.initCurNodeId = _args.initCurNodeId;
    // A given batch id wins; code and event node still come from the record.
    options.initFocusBatchId = _args.focusBatchId ? _args.focusBatchId
                                                  : (_args.matBatchVo ? _args.matBatchVo->id : std::nullopt);
    if (_args.matBatchVo) {
        options.initFocusBatchCode = _args.matBatchVo->code;
        options.initFocusBatchEventId = _args.matBatchVo->eventNodeId;
    }
    _state = std::make_unique<ProductViewState>(std::move(options), ports);

    const int width = int(screen.width() * 0.9);
    const int height = int(screen.height() * 0.9);
    setMaximumSize(width, height);
    resize(width, height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _canvasBox = new QWidget(this);
    _canvasBox->setObjectName(QStringLiteral("show-item-dialog-canvas"));
    auto* canvas = new QVBoxLayout(_canvasBox);
    canvas->setContentsMargins(6, 6, 6, 6);
    _panel = new WorkPanel(*_state, _args.itemId, false, false, _canvasBox);
    canvas->addWidget(_panel);
    _toolbar = new NodeViewToolbar(*_state, _canvasBox);
    row->addWidget(_canvasBox, 1);
    if (_args.matBatchVo && _args.matBatchVo->id) {
        _drawer = new BatchDetialDrawer(*_args.matBatchVo, *_state, _args.itemId, {}, _args.workspaceSource,
                                        BatchDetailPorts::app(), this);
        _drawer->setFixedWidth(BatchDetialDrawer::kWidth);
        row->addWidget(_drawer);
    }
    placeToolbar();
}

void ShowItemDialogContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeToolbar();
}

void ShowItemDialogContent::placeToolbar() {
    if (!_toolbar || !_canvasBox)
        return;
    // Over the canvas's top-right corner, 10 from the top and the right.
    _toolbar->adjustSize();
    _toolbar->move(_canvasBox->width() - _toolbar->width() - 10, 10);
    _toolbar->raise();
}

QCoro::Task<> ShowItemDialog::show(QWidget* context, ShowItemDialogArgs args) {
    // The screen is measured once, when the dialog is asked for.
    const QSize screen = showItemDialogScreen(context);
    WorkspaceControlSourcePtr source = args.workspaceSource;
    auto builder = [args, screen](QWidget* parent) -> QWidget* {
        return new ShowItemDialogContent(args, screen, parent);
    };
    if (!source) {
        QFuture<QVariant> shown = showDialogOrPage(context, std::move(builder));
        co_await shown;
        co_return;
    }
    QFuture<QVariant> shown = showWorkspaceBusinessDialogOrPage(context, std::move(builder), source);
    try {
        co_await shown;
    } catch (const WorkspaceDialogUnavailable&) {
        // A workspace that refuses the dialog (retired, closing) opens nothing, silently.
    }
}

void ShowItemDialog::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("ShowItemDialog"), [](const RoutePageContext& context, QWidget* parent) {
        return static_cast<QWidget*>(new ShowItemDialogContent(ShowItemDialogArgs::fromVariant(context.extra),
                                                               showItemDialogScreen(parent), parent));
    });
}
