#pragma once

#include "components/common/machine_status/shelf_tag_lot_card.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class QMenu;
class QToolButton;
class ShelfVo;
class WorkspaceControlState;

// Names shown by the shelf detail; an absent lookup shows the fallback.
struct ShelfDetailLookups {
    std::function<QString(const QString& itemId)> itemName;
    std::function<QString(const QString& unitId)> unitName;
    std::function<QString(const QString& userId)> userName;
};

// One lot of the shelf detail: product, quantity, node and batch, and for a lot of several
// tags one line per tag. Its menu opens only while its workspace control may act.
class DesktopShelfTagLotDetailCard : public QWidget {
    Q_OBJECT

public:
    DesktopShelfTagLotDetailCard(ShelfTagLotSummary lot, bool first, bool matched,
                                 ShelfTagLotMenuActions actions, const ShelfDetailLookups& lookups,
                                 QWidget* parent = nullptr);

    bool first() const { return _first; }
    bool matched() const { return _matched; }
    bool hovered() const { return _hovered; }
    QColor borderColor() const;
    double borderWidth() const;
    // Opens the lot menu at the menu button's bottom right; none while the control may not act.
    QMenu* openMenu();
    QMenu* openedMenu() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void closeMenu();

    ShelfTagLotSummary _lot;
    bool _first;
    bool _matched;
    bool _hovered = false;
    ShelfTagLotMenuActions _actions;
    QToolButton* _menuButton = nullptr;
    QPointer<QMenu> _menu;
    WorkspaceControlState* _control = nullptr;
};

// A shelf as a list of its tag lots, two per row, largest lot first. A pure view over the
// board's shelf: it loads nothing.
class DesktopShelfDetailFlyout : public QWidget {
    Q_OBJECT

public:
    DesktopShelfDetailFlyout(const ShelfVo& shelf, QSet<QString> matchedTagKeys,
                             ShelfTagLotMenuActions actions, ShelfDetailLookups lookups,
                             QWidget* parent = nullptr);

    const std::vector<ShelfTagLotSummary>& lots() const { return _lots; }
    QList<DesktopShelfTagLotDetailCard*> cards() const;

private:
    std::vector<ShelfTagLotSummary> _lots;
};
