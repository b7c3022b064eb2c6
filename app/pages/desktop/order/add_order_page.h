#pragma once

#include "model/biz/order_vo.h"
#include "model/sys/prop_define_vo.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AsyncBaseButton;
class BasicLocalVo;
class DictionaryComboBox;
class ItemVo;
class QLabel;
class QPushButton;
class RoutePageRegistry;
class TextInput;
template <class T>
class FormTable;

namespace add_order {

// A customer chosen on the page: every line loses its customer code and takes the
// customer's default delivery mode when it has one.
void applyCustomer(QList<std::shared_ptr<OrderVo>>& lines, const std::shared_ptr<BasicLocalVo>& customer);
// A product picked on a line: its id, no customer code; a new product also brings its unit.
// False when the product is the one the line had.
bool applyProduct(OrderVo& line, const std::shared_ptr<ItemVo>& previous, const std::shared_ptr<ItemVo>& product);
// The save body: the header beside the lines; "code" is null unless typed.
JsonObject saveBody(const std::optional<QString>& code, const std::optional<QString>& publishDate,
                    const std::optional<QString>& customerId, const QList<std::shared_ptr<OrderVo>>& lines);

}  // namespace add_order

// "/orders/add": several orders of one customer under one number and date, "仅保存" or
// "保存并提交". The page closes itself only as the visible, current page of its branch, and
// both save buttons stay busy while either save runs, so the orders are never sent twice.
class AddOrderPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Pops the page with its result; the app's navigator by default.
        std::function<void(AddOrderPage& page, const QVariant& result)> close;
        // Whether the page may close now (visible and the current route of its branch).
        std::function<bool(const AddOrderPage& page)> mayClose;
    };
    explicit AddOrderPage(Options options = {}, QWidget* parent = nullptr);
    ~AddOrderPage() override;

    const QList<std::shared_ptr<OrderVo>>& lines() const { return *_lines; }
    bool finishing() const { return _finishing; }
    bool saving() const { return _saving; }
    const std::optional<QString>& customerId() const { return _customerId; }
    FormTable<OrderVo>* table() const { return _table; }
    QLabel* customerError() const { return _customerError; }

    void setCustomer(const std::shared_ptr<BasicLocalVo>& customer);
    void setTax(const std::optional<QString>& tax);
    void setLineProduct(const std::shared_ptr<OrderVo>& line, const std::shared_ptr<ItemVo>& product);
    void addLineBelow(int index);
    bool validate();
    QCoro::Task<> save(QString path);
    void requestFinish(const QVariant& result);
    // Tries the pending close again (the branch may have become visible).
    void finishOwnPage();

    static void registerRoute(RoutePageRegistry& screens);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QWidget*> buildLine(QWidget* parent, const std::shared_ptr<OrderVo>& line, int index);
    void refreshLine(OrderVo* line);

    Options _options;
    std::shared_ptr<QList<std::shared_ptr<OrderVo>>> _lines;
    QHash<const OrderVo*, std::shared_ptr<ItemVo>> _products;
    QHash<const OrderVo*, QPointer<QWidget>> _lineCells;
    std::optional<QString> _code;
    std::optional<QString> _publishDate;
    std::optional<QString> _customerId;
    std::optional<QString> _tax;
    bool _hasPriceW = false;
    bool _mayChangeDelivery = false;
    std::vector<PropDefineVo> _props;
    bool _saving = false;
    bool _finishing = false;
    bool _closeScheduled = false;
    QVariant _result;
    FormTable<OrderVo>* _table = nullptr;
    QLabel* _customerError = nullptr;
    QList<AsyncBaseButton*> _saveButtons;
};
