#pragma once

#include "components/desktop/product/drawer/batch_list_drawer.h"
#include "components/desktop/product/drawer/order_right_drawer.h"

#include <QWidget>
#include <functional>
#include <optional>

class FilePanel;
class ProductViewState;
class QPushButton;
class QToolButton;
class QVBoxLayout;

struct DrawerTabPorts {
    std::function<std::optional<qint64>(const QString& key)> readPreference;
    std::function<void(const QString& key, qint64 value)> writePreference;
    OrderDrawerPorts orders;
    BatchListPorts batches;

    static DrawerTabPorts app();
};

// The two tabs of the product side panel, "订单计划" and "批次列表", with the collapse
// button. Only the selected drawer exists; the choice is kept under "InitDrawerIndexKey".
class DrawerTab : public QWidget {
    Q_OBJECT
public:
    DrawerTab(ProductViewState& state, DrawerTabPorts ports = DrawerTabPorts::app(),
              QWidget* parent = nullptr);

    int selectedIndex() const { return _index; }
    void select(int index);
    OrderRightDrawer* orderDrawer() const;
    BatchListDrawer* batchDrawer() const;
    QPushButton* tabButton(int index) const { return _tabs[index]; }
    QToolButton* collapseButton() const { return _collapse; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSelected();
    void applyLook();

    ProductViewState& _state;
    DrawerTabPorts _ports;
    int _index = 0;
    std::optional<int> _hovered;
    QPushButton* _tabs[2] = {nullptr, nullptr};
    QToolButton* _collapse = nullptr;
    QVBoxLayout* _body = nullptr;
    QWidget* _drawer = nullptr;
};

// The product side panel: the drawer tabs over the product's attachments.
class ProductSidePanel : public QWidget {
    Q_OBJECT
public:
    explicit ProductSidePanel(ProductViewState& state, QWidget* parent = nullptr);
    DrawerTab* drawerTab() const { return _tabs; }
    FilePanel* filePanel() const { return _files; }

private:
    DrawerTab* _tabs;
    FilePanel* _files;
};
