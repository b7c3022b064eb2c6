#pragma once

#include "components/desktop/product/node_evo/parts/node_evo_draw_button.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class CardState;
class ProductViewState;
class StockVo;

// The movement-record lists a stock figure opens, given their search conditions: the
// allocation records register theirs at start-up; without one the figure opens nothing.
class StockExtraRecordLists {
public:
    using Builder = std::function<QWidget*(JsonObject conditions, QWidget* parent)>;

    // The lists of the installed app scope.
    static StockExtraRecordLists& instance();

    // The desktop list (inside a dialog) and the mobile card page.
    void setDesktop(Builder builder) { _desktop = std::move(builder); }
    void setMobile(Builder builder) { _mobile = std::move(builder); }
    const Builder& desktop() const { return _desktop; }
    const Builder& mobile() const { return _mobile; }

private:
    Builder _desktop;
    Builder _mobile;
};

// How a figure's records open; the app's ports unless a test gives its own.
struct StockExtraFlyoutPorts {
    bool desktop = true;
    std::function<void(QWidget* context, std::function<QWidget*(QWidget* parent)> content)> openDialog;
    std::function<void(QWidget* context, std::function<QWidget*(QWidget* parent)> content)> pushPage;
    // The size the dialog may take: the surrounding workspace dialog's, else the screen's.
    std::function<QSize(QWidget* context)> room;

    static StockExtraFlyoutPorts app();
};

// A stock figure of a card as a link: pressing it makes the node the view's current node and
// opens the movement records of that figure (good stock, defective stock or handed on).
class StockExtraFlyout : public QAbstractButton {
    Q_OBJECT
public:
    StockExtraFlyout(QWidget* display, std::shared_ptr<StockVo> stock, ExtraMode mode, ProductViewState* view,
                     StockExtraFlyoutPorts ports = StockExtraFlyoutPorts::app(), QWidget* parent = nullptr);

    ExtraMode mode() const { return _mode; }
    QWidget* display() const { return _display; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void open();

    QWidget* _display;
    std::shared_ptr<StockVo> _stock;
    ExtraMode _mode;
    QPointer<ProductViewState> _view;
    StockExtraFlyoutPorts _ports;
};

// Anchors the card's flyouts to its child: flyouts opened for the card attach to it.
class FlyoutTargetContainer : public QWidget {
    Q_OBJECT
public:
    FlyoutTargetContainer(CardState* cardState, QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return _child; }

private:
    QWidget* _child;
};
