#pragma once

#include "model/biz/order_vo.h"
#include "utils/decimal.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class ItemVo;
class NodeVo;

namespace order_drawer {

// The selected tab of the product side panel, kept across products and restarts.
inline const QString kInitDrawerIndexKey = QStringLiteral("InitDrawerIndexKey");
inline const QString kOrderReadRight = QStringLiteral("biz_order_r");
inline const QString kOrderWriteRight = QStringLiteral("biz_order_w");

inline constexpr QRgb kLateColor = 0xFFF62B2B;
inline constexpr QRgb kSoonColor = 0xFFF99E20;

// What an order still has to ship, in base units; never below zero.
Decimal remainingBase(const OrderVo& order);
// The footer: every order's remaining quantity, at four places, without unit.
QString sumText(const std::vector<OrderVo>& orders);
// The bar's share in percent, exact; 0 when nothing was ordered.
double shippedBarPercent(const OrderVo& order);
// The share as text in floating point at one place ("50.0%"); "0%" for nothing shipped or
// nothing ordered.
QString shippedShareText(const OrderVo& order);

// The delivery text of a row: the date (or "未填写") in its colour, then " 发货".
struct TimeState {
    QString dateText;
    // None: the normal text colour.
    std::optional<QColor> dateColor;
    // Whether " 发货" takes the date's colour (only the normal colour does so).
    bool suffixColored = false;
};
// `now` is the server's wall clock (UTC+08:00).
TimeState timeState(const std::optional<QString>& finishDate, const QDateTime& now);

// The node that holds the finished product's stock: the first node, walking each path from
// its end, whose id is the product's `realRootId`.
std::shared_ptr<NodeVo> findRealStockNode(const ItemVo& item);

// The list request: by locked node when there is one, else by product; ids go encoded.
QString listPath(const QString& itemId, const std::optional<QString>& nodeId);

// The node the drawer lists for: the current node when it is locked.
std::optional<QString> lockedNodeId(const std::shared_ptr<NodeVo>& curNode);

}  // namespace order_drawer
