#pragma once

#include "components/common/machine_status/shelf_tag_lot_card.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class BizTagVo;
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

// Pieces of the shelf detail that its mobile twin shows alike.
// One line of text cut with an ellipsis at the side its alignment leaves open.
class ShelfDetailElidedLabel : public QLabel {
public:
    ShelfDetailElidedLabel(QString text, Qt::Alignment alignment, QWidget* parent);
    const QString& fullText() const { return _full; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _full;
};
QPixmap shelfDetailTagIcon(const QColor& color, int size);
// A tag icon and a small text in one colour.
QWidget* shelfDetailIconText(const QString& text, const QColor& color, QWidget* parent);
// The looked-up name of a trimmed id; empty without id or lookup.
QString shelfDetailLookup(const std::function<QString(const QString&)>& lookup,
                          const std::optional<QString>& id);
// A tag of a lot of several: code, quantity and status, then who touched it last and when.
QWidget* shelfDetailTagLine(const BizTagVo& tag, const ShelfDetailLookups& lookups, QWidget* parent);
// The purchase product's name, else the item's name or "未知产品", then "- " and the part name.
QString shelfDetailLotTitle(const ShelfTagLotSummary& lot, const ShelfDetailLookups& lookups);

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
