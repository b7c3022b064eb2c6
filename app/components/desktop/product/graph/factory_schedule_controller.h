#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class ProductViewState;

enum class FactoryScheduleMode { collapsed, machine, review };

// The state behind the factory schedule panel of a product view: whether it may be used, the
// product it follows and how far it is opened. This client does not read solver runs yet, so
// the schedule never has a run to show; the panel says so.
class FactoryScheduleController : public QObject {
    Q_OBJECT
public:
    // `allowed` is asked live: the schedule shows only while it holds.
    explicit FactoryScheduleController(std::function<bool()> allowed, bool fixedProduct = false,
                                       QObject* parent = nullptr);

    FactoryScheduleMode mode() const { return _mode; }
    bool allowed() const { return _allowed && _allowed(); }
    bool fixedProduct() const { return _fixedProduct; }
    bool visible() const { return _visible; }
    const std::optional<QString>& productId() const { return _productId; }
    // Whether a product may be read and shown now.
    bool hasProduct() const { return _productId.has_value() && _visible; }

    // The product host reports the product and whether it may be read.
    void bindProduct(std::optional<QString> productId, bool visible);
    // From collapsed, when allowed and a product is bound: the inline panel.
    void expand();
    void collapse();
    // true: the large panel; false: back to the inline one.
    void maximize(bool on);
    // Looks for the newest run to show; there is none while the solver is not reachable.
    void refresh();

Q_SIGNALS:
    void changed();

private:
    void setMode(FactoryScheduleMode mode);

    std::function<bool()> _allowed;
    bool _fixedProduct = false;
    bool _visible = true;
    std::optional<QString> _productId;
    FactoryScheduleMode _mode = FactoryScheduleMode::collapsed;
};

// Gives a product view its factory schedule: a controller that follows the view's current
// product while the view is in production mode (none otherwise).
class ProductScheduleScope : public QObject {
    Q_OBJECT
public:
    // The rights the product schedule needs.
    static const QStringList& requiredRights();

    ProductScheduleScope(ProductViewState& state, std::function<bool()> allowed, QObject* parent = nullptr);
    FactoryScheduleController* controller() const { return _controller; }

private:
    void bind();

    ProductViewState& _state;
    FactoryScheduleController* _controller;
};

// The height of the schedule panel along the bottom of a product canvas `height` high; 0 when
// it is not shown.
double factorySchedulePanelHeight(FactoryScheduleMode mode, double height);
