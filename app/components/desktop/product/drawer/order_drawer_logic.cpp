#include "components/desktop/product/drawer/order_drawer_logic.h"

#include "dao/common_dao.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "utils/iso_date_time.h"
#include "utils/num_utils.h"

#include <cmath>

namespace order_drawer {

Decimal remainingBase(const OrderVo& order) {
    const Decimal rest = order.realAmount.value_or(Decimal()) - order.actualAmount.value_or(Decimal());
    return rest.signum() > 0 ? rest : Decimal();
}

QString sumText(const std::vector<OrderVo>& orders) {
    Decimal total;
    for (const OrderVo& order : orders)
        total += remainingBase(order);
    return NumUtils::DecimalToString(total);
}

double shippedBarPercent(const OrderVo& order) {
    const Decimal real = order.realAmount.value_or(Decimal());
    if (real.isZero())
        return 0;
    return (order.actualAmount.value_or(Decimal()) / real * Decimal(100)).toDouble();
}

QString shippedShareText(const OrderVo& order) {
    const Decimal real = order.realAmount.value_or(Decimal());
    if (real.isZero())
        return QStringLiteral("0%");
    const double share = order.actualAmount.value_or(Decimal()).toDouble() / real.toDouble() * 100.0;
    return NumUtils::doubleToString(share, 1) + QStringLiteral("%");
}

TimeState timeState(const std::optional<QString>& finishDate, const QDateTime& now) {
    if (!finishDate || finishDate->isEmpty())
        return {QStringLiteral("未填写"), QColor::fromRgba(kSoonColor), false};
    const std::optional<IsoDateTime> due = IsoDateTime::tryParse(*finishDate);
    if (!due)
        return {*finishDate, std::nullopt, true};
    // Both sides as wall readings of the server's zone.
    constexpr qint64 kServerOffsetMicros = qint64(8) * 3600 * 1000000;
    const qint64 dueMicros = due->wallMicroseconds() + (due->isUtc() ? kServerOffsetMicros : 0);
    const QDateTime wall = now.toOffsetFromUtc(8 * 3600);
    const IsoDateTime nowWall(wall.date().year(), wall.date().month(), wall.date().day(), wall.time().hour(),
                              wall.time().minute(), wall.time().second(), wall.time().msec());
    // Whole hours, truncated toward zero.
    const qint64 hours = (dueMicros - nowWall.wallMicroseconds()) / (qint64(3600) * 1000000);
    if (hours < -1)
        return {*finishDate, QColor::fromRgba(kLateColor), false};
    if (hours < 72)
        return {*finishDate, QColor::fromRgba(kSoonColor), false};
    return {*finishDate, std::nullopt, true};
}

std::shared_ptr<NodeVo> findRealStockNode(const ItemVo& item) {
    if (!item.materials || !item.realRootId)
        return nullptr;
    for (const ItemVo::NodePath& path : *item.materials) {
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (*it && (*it)->id == item.realRootId)
                return *it;
        }
    }
    return nullptr;
}

QString listPath(const QString& itemId, const std::optional<QString>& nodeId) {
    JsonObject parame;
    if (nodeId) {
        parame.insert(QStringLiteral("nodeId"), *nodeId);
        return CommonDao::encodedUrl(QStringLiteral("biz/order/r/list_by_node.ajax"), parame);
    }
    parame.insert(QStringLiteral("itemId"), itemId);
    return CommonDao::encodedUrl(QStringLiteral("biz/order/r/list_by_item.ajax"), parame);
}

std::optional<QString> lockedNodeId(const std::shared_ptr<NodeVo>& curNode) {
    if (curNode && curNode->locked)
        return curNode->id;
    return std::nullopt;
}

}  // namespace order_drawer
