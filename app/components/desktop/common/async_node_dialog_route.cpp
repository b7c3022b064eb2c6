#include "components/desktop/common/async_node_dialog_route.h"

#include "components/desktop/common/async_node_dialog.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "dao/common_dao.h"
#include "dao/dao_utils.h"
#include "services/sse/sse_event_manager.h"
#include "state/bloc_provider.h"
#include "state/live_data_session.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/detached_task.h"

#include <QPointer>

namespace {

QCoro::Task<std::optional<QList<NodeChangeNotifyVo>>> asyncNodeDialogRouteLoad() {
    std::optional<JsonArray> list;
    try {
        auto request = CommonDao::loadList(QStringLiteral("basic/item_node/r/change_notify_list.ajax"));
        list = co_await std::move(request);
    } catch (...) {
        // A failed read keeps the rows shown; the client has reported the failure.
        co_return std::nullopt;
    }
    if (!list)
        co_return std::nullopt;
    QList<NodeChangeNotifyVo> rows;
    for (const JsonValue& entry : *list)
        rows.append(NodeChangeNotifyVo::fromJson(entry));
    co_return rows;
}

QCoro::Task<std::optional<CommonMessage>> asyncNodeDialogRouteSync(std::optional<QString> itemId) {
    if (itemId) {
        JsonObject parame{{QStringLiteral("itemId"), JsonValue(*itemId)}};
        auto one = DaoUtils::postByUrl(QStringLiteral("basic/item_node/w/async_node.do"),
                                       QStringLiteral("是否立即同步节点基础配置！"), std::move(parame));
        co_return co_await std::move(one);
    }
    auto all = DaoUtils::postByUrl(QStringLiteral("basic/item_node/w/async_node_all.do"),
                                   QStringLiteral("是否同步所有已修改的产品配置？"));
    co_return co_await std::move(all);
}

}  // namespace

void registerAsyncNodeDialogRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("AsyncNodeDialog"), [](const RoutePageContext&, QWidget* parent) {
        BlocProvider& provider = BlocProvider::of(parent);
        QPointer<BlocProvider> holder(&provider);
        AsyncNodeDialogServices services;
        services.loadList = asyncNodeDialogRouteLoad;
        services.confirmAndSync = asyncNodeDialogRouteSync;
        services.setPendingCount = [holder](qint64 count) {
            if (holder)
                holder->nodeChangeCountBLoC().update(count);
        };
        services.itemName = [holder](const QString& itemId) {
            LocalBLoC* items = holder ? holder->local(QStringLiteral("item")) : nullptr;
            return items ? items->getVoName(itemId) : QString();
        };
        services.canSync = provider.userDetailBLoC().hasResource(QStringLiteral("basic_node_w"));
        auto* dialog = new AsyncNodeDialog(std::move(services), parent);
        if (SseEventManager* events = provider.session().sseManager()) {
            QPointer<AsyncNodeDialog> shown(dialog);
            SseTopicSubscription subscription = events->subscribe(
                {QStringLiteral("pending.changed")},
                [shown](const SseTopicSignal&) {
                    if (shown)
                        startDetached(shown->selectList());
                },
                QStringLiteral("node-change"));
            QObject::connect(dialog, &QObject::destroyed,
                             [subscription]() mutable { subscription.cancel(); });
        }
        startDetached(dialog->selectList());
        return dialog;
    });
}
