#pragma once

#include "model/biz/order_vo.h"
#include "model/sys/prop_define_vo.h"
#include "utils/decimal.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AsyncCommonDialogButton;
class BasicLocalVo;
class ItemVo;
class QGridLayout;
class QLabel;
class RoutePageRegistry;

namespace order_dialogs {

// A customer picked in an order: its id, no customer code, and its default delivery mode
// when it has one (clearing keeps the mode).
void applyCustomer(OrderVo& order, const std::shared_ptr<BasicLocalVo>& customer);
// A price taken in an order; a history entry brings its customer code, and in the add
// dialog (`switchCustomer`) a trader of another customer becomes the order's customer with
// that customer's default delivery mode (`deliveryModeOf`).
void applyPrice(OrderVo& order, const std::optional<Decimal>& price, const std::optional<QString>& pricingUnitId,
                const std::optional<QString>& traderId, const std::optional<QString>& customerItemCode,
                bool switchCustomer,
                const std::function<std::optional<QString>(const QString& customerId)>& deliveryModeOf);
// The index of the form property that stands for the product's single weight, if any.
std::optional<size_t> singleWeightProp(const std::vector<PropDefineVo>& formProps);
// A copy through the order's JSON: a stored order's delivery mode stays behind until reloaded.
OrderVo copyThroughJson(const OrderVo& order);
// "yyyy-MM-dd" of now at UTC+08:00.
QString today();

}  // namespace order_dialogs

// The form both order dialogs share: rows of two labelled cells over the working order.
class OrderDialogBase : public QWidget {
    Q_OBJECT
public:
    std::shared_ptr<OrderVo> order() const { return _order; }
    AsyncCommonDialogButton* footer() const { return _footer; }
    QLabel* errorOf(const QString& field) const;
    // The required fields: customer (add only), quantity and delivery date.
    bool validate();
    virtual QCoro::Task<> save() = 0;

protected:
    OrderDialogBase(QString title, bool requireCustomer, QWidget* parent);
    // Adds one cell (`span` 2: the whole row).
    void addCell(const QString& label, QWidget* input, bool required = false, int span = 1, const QString& field = {});
    void addPropertyRows();
    void finishForm(const QString& submitText);
    QWidget* numberInput(const std::optional<QString>& chainUnitId);
    QWidget* priceInput(const std::optional<QString>& baseUnitId, const std::optional<QString>& targetId,
                        bool switchCustomer);
    QWidget* dateInput(std::optional<QString> OrderVo::*field, bool required);
    QWidget* textInput(std::optional<QString> OrderVo::*field, const QString& placeholder = {});
    QWidget* taxInput();
    bool alive() const;

    std::shared_ptr<OrderVo> _order;
    std::vector<PropDefineVo> _props;
    bool _hasPriceW = false;
    bool _requireCustomer;

private:
    QGridLayout* _grid = nullptr;
    int _row = 0;
    int _column = 0;
    QHash<QString, QLabel*> _errors;
    AsyncCommonDialogButton* _footer = nullptr;
};

// "添加订单": one order of a product, saved and submitted at once.
class AddOrderDialog : public OrderDialogBase {
    Q_OBJECT
public:
    explicit AddOrderDialog(std::shared_ptr<ItemVo> item, QWidget* parent = nullptr);
    void setCustomer(const std::shared_ptr<BasicLocalVo>& customer);
    QCoro::Task<> save() override;

private:
    std::shared_ptr<ItemVo> _item;
};

// "编辑订单: ": one stored order, reloaded first; the save sends the delivery mode only when
// it was picked here. The form stays read-only until the reload answers, so that typing is
// never replaced by it.
class UpdateOrderDialog : public OrderDialogBase {
    Q_OBJECT
public:
    explicit UpdateOrderDialog(OrderVo order, QWidget* parent = nullptr);
    bool loading() const { return _loading; }
    QCoro::Task<> save() override;

    // "AddOrderDialog" and "UpdateOrderDialog" of the order drawer's and lists' requests.
    static void registerRoutes(RoutePageRegistry& screens);

private:
    QCoro::Task<> load();
    void build();

    OrderVo _given;
    bool _loading = false;
};
