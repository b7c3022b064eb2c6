#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class AsyncFilledButton;
class JsonObject;
class LocalUnitBloc;
class OrderVo;
class StockAllocationVo;
class StockVo;

namespace outwarehs_order_mobile {
// One shipment line per order; a line starts with the order's open quantity (ordered less
// shipped, exact) in the order's unit, else the node's, and with none when nothing is open.
std::vector<std::shared_ptr<StockAllocationVo>> startLines(const std::vector<OrderVo>& orders, const StockVo& stock,
                                                           const LocalUnitBloc& units);
// "订单 " and the order's code, or the line's position counted from 1.
QString lineTitle(const OrderVo& order, int index);
// The request of "biz/allocation/sw/send_orders.do"; `today` stands in for a cleared date.
JsonObject saveBody(const std::vector<OrderVo>& orders, const std::optional<QString>& filledDate,
                    const QString& today, const std::vector<std::shared_ptr<StockAllocationVo>>& lines);
}  // namespace outwarehs_order_mobile

// The mobile page "订单发货": ships one stock node's goods against open orders, one card per
// order, all posted in one request. Pops with true once the server took the shipment.
class OutwarehsOrderPageMobile : public QWidget {
    Q_OBJECT
public:
    OutwarehsOrderPageMobile(std::optional<QString> defaultBatchId, std::shared_ptr<StockVo> stock,
                             std::vector<OrderVo> orders, QWidget* parent = nullptr);
    ~OutwarehsOrderPageMobile() override;

    const std::vector<std::shared_ptr<StockAllocationVo>>& allocationList() const { return _lines; }
    std::optional<QString> filledDate() const { return _filledDate; }
    void setFilledDate(std::optional<QString> date) { _filledDate = std::move(date); }
    bool saving() const { return _saving; }
    AsyncFilledButton* confirmButton() const { return _confirm; }
    QCoro::Task<> save();

private:
    QWidget* buildLine(int index);

    std::optional<QString> _defaultBatchId;
    std::shared_ptr<StockVo> _stock;
    std::vector<OrderVo> _orders;
    std::vector<std::shared_ptr<StockAllocationVo>> _lines;
    std::optional<QString> _filledDate;
    bool _hasOrderPriceR = false;
    bool _hasOrderPriceW = false;
    bool _sameItem = false;
    bool _sameCustomer = false;
    bool _saving = false;
    QList<QWidget*> _validated;
    AsyncFilledButton* _confirm = nullptr;
};
