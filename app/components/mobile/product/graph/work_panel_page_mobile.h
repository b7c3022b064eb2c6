#pragma once

#include "components/desktop/navigation/navigator.h"
#include "components/desktop/product/drawer/batch_detail_drawer.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/order_vo.h"

#include <QFuture>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FactoryScheduleController;
class FactorySchedulePanel;
class ItemVo;
class ProductScheduleScope;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class WorkPanel;

enum class FactoryScheduleMode;

// What the page opens on.
struct WorkPanelPageMobileArgs {
    std::optional<QString> itemId;
    std::optional<QString> initCurNodeId;
    std::optional<QString> focusBatchId;
    std::optional<MatBatchVo> matBatchVo;
    std::optional<std::vector<OrderVo>> orderList;
};

// What the page reaches outside itself; app() wires the app's.
struct WorkPanelPageMobilePorts {
    ProductViewPorts view;
    // Whether the user may read the factory schedule.
    std::function<bool()> scheduleAllowed;
    // The name shown for a product id in the picker.
    std::function<QString(const QString& itemId)> itemName;
    // Opens the product finder from `context`; `chosen` gets the pick.
    std::function<void(QWidget* context, std::function<void(std::shared_ptr<ItemVo>)> chosen)> pickItem;
    // Pushes a full page over the whole app from `context`; `page` is built on the route.
    std::function<void(QWidget* context, std::function<QWidget*(QWidget* parent)> page)> pushPage;
    BatchDetailPorts batchDetail;

    static WorkPanelPageMobilePorts app();
};

// The product picker above the mobile canvas: shows the current product; a tap opens the
// finder, the clear button empties the choice.
class SelectItemMobile : public QWidget {
    Q_OBJECT
public:
    SelectItemMobile(std::function<QString(const QString&)> itemName,
                     std::function<void(QWidget*, std::function<void(std::shared_ptr<ItemVo>)>)> pickItem,
                     QWidget* parent = nullptr);

    void setValue(const std::optional<QString>& itemId);
    const std::optional<QString>& value() const { return _value; }
    QString text() const;
    QToolButton* clearButton() const { return _clear; }
    // What a tap does: opens the finder.
    void open();

Q_SIGNALS:
    void chosen(std::shared_ptr<ItemVo> item);
    void cleared();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<QString(const QString&)> _itemName;
    std::function<void(QWidget*, std::function<void(std::shared_ptr<ItemVo>)>)> _pickItem;
    std::optional<QString> _value;
    QLabel* _label = nullptr;
    QToolButton* _clear = nullptr;
};

// The width of the app bar's control strip on a screen `screenWidth` wide.
int mobileGraphControlStripWidth(int screenWidth);
// The height of the schedule panel below the mobile canvas with `available` height left.
double mobileSchedulePanelHeight(FactoryScheduleMode mode, double available);

// The full page that shows one product's node graph with the mobile layout: its own view
// state, the canvas under an app bar with the view controls, a product picker, and the
// factory schedule below the canvas while it is open.
class WorkPanelPageMobile : public QWidget {
    Q_OBJECT
public:
    explicit WorkPanelPageMobile(WorkPanelPageMobileArgs args,
                                 WorkPanelPageMobilePorts ports = WorkPanelPageMobilePorts::app(),
                                 QWidget* parent = nullptr);
    ~WorkPanelPageMobile() override;

    ProductViewState& state() { return *_state; }
    FactoryScheduleController* scheduleController() const;
    bool scheduleOpen() const;
    // A back request: steps the open schedule back and keeps the page (false), or lets the
    // page close (true).
    bool handleBack();

    WorkPanel* workPanel() const { return _panel; }
    SelectItemMobile* picker() const { return _picker; }
    QScrollArea* controlStrip() const { return _strip; }
    QToolButton* refreshButton() const { return _refresh; }
    QToolButton* totalsButton() const { return _totals; }
    QToolButton* styleButton() const { return _style; }
    QToolButton* alignmentButton() const { return _alignment; }
    // None without a batch record.
    QToolButton* batchDetailButton() const { return _batchDetail; }
    QToolButton* backButton() const { return _back; }
    // The schedule panel while the schedule is open, else null.
    FactorySchedulePanel* schedulePanel() const;

Q_SIGNALS:
    // The app bar's back closes the page (outside a navigator).
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildControls();
    void fillMenu(QMenu* menu, const std::vector<std::pair<QString, int>>& entries, int current,
                  std::function<void(int)> choose, const std::function<QIcon(int, const QColor&)>& icon);
    void updateSchedule();
    void back();
    void openBatchDetail();

    WorkPanelPageMobileArgs _args;
    WorkPanelPageMobilePorts _ports;
    std::unique_ptr<ProductViewState> _state;
    ProductScheduleScope* _scope = nullptr;
    QToolButton* _back = nullptr;
    QScrollArea* _strip = nullptr;
    QToolButton* _refresh = nullptr;
    QToolButton* _totals = nullptr;
    QToolButton* _style = nullptr;
    QToolButton* _alignment = nullptr;
    QToolButton* _batchDetail = nullptr;
    QWidget* _body = nullptr;
    SelectItemMobile* _picker = nullptr;
    WorkPanel* _panel = nullptr;
    FactorySchedulePanel* _schedulePanel = nullptr;
    QPointer<FactoryScheduleController> _schedulePanelController;
};

// The full-screen route of the page: a back request goes to the page first, so an open
// schedule steps back instead of the page closing.
class WorkPanelMobileRoute : public PageRoute {
    Q_OBJECT
public:
    explicit WorkPanelMobileRoute(WorkPanelPageMobileArgs args,
                                  WorkPanelPageMobilePorts ports = WorkPanelPageMobilePorts::app());

    WorkPanelPageMobile* page() const { return _page; }

protected:
    bool willPop() const override;

private:
    QPointer<WorkPanelPageMobile> _page;
};

// Pushes the page on `navigator`; the future completes when the page is closed.
QFuture<QVariant> pushWorkPanelPageMobile(Navigator& navigator, WorkPanelPageMobileArgs args,
                                          WorkPanelPageMobilePorts ports = WorkPanelPageMobilePorts::app());
