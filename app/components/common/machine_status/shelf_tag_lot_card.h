#pragma once

#include "components/common/machine_status/shelf_tag_lot_flow.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QMenu;
class FloorPlanTextCache;
class QPainter;

// How one lot card looks; the floor plan and the unassigned-tag strip paint it alike.
struct ShelfTagLotCardLook {
    ShelfTagReconciliationMark mark = ShelfTagReconciliationMark::none;
    bool matched = false;
    bool focused = false;          // the lot's group is the focused reconciliation group
    bool keyboardFocused = false;  // keyboard focus is shown on the card
    bool hovered = false;
    bool showMenuButton = false;
    double opacity = 1;

    // The accessible name of a card that takes taps.
    static QString accessibleLabel(ShelfTagReconciliationMark mark);
    static QString accessibleHint();
    static QColor borderColor(const ShelfTagLotCardLook& look);
    static double borderWidth(const ShelfTagLotCardLook& look);
    // The menu button of a card.
    static QRectF menuButtonRect(const QRectF& card);
};

// Paints one lot card; the texts come from ShelfTagLotCardTexts.
void paintShelfTagLotCard(QPainter& painter, const QRectF& rect, const ShelfTagLotSummary& lot,
                          const ShelfTagLotCardMetrics& metrics, const ShelfTagLotCardTexts& texts,
                          const ShelfTagLotCardLook& look, FloorPlanTextCache* textCache = nullptr);

// The lot menu of a card: "查看节点图" and the five lot actions; an absent callback does nothing.
struct ShelfTagLotMenuActions {
    using TagsCallback = std::function<void(const std::vector<BizTagVo>&)>;
    std::function<void(const QString& itemId, const std::optional<QString>& nodeId)> openNodeGraph;
    TagsCallback onStockOut;
    TagsCallback onDispatch;
    TagsCallback onChangeShelf;
    TagsCallback onChangeQuantity;
    TagsCallback onResetTags;

    // A menu parented to `parent` that deletes itself when closed.
    QMenu* buildMenu(const ShelfTagLotSummary& lot, QWidget* parent) const;
};

// A single lot outside the floor plan (the strip of unassigned shelf tags): not matched, no
// mark, no tap, its menu button always shown; the change-quantity entry does nothing.
class ShelfTagLotCard : public QWidget {
    Q_OBJECT

public:
    using TagsCallback = ShelfTagLotMenuActions::TagsCallback;
    struct Callbacks {
        TagsCallback onStockOut;
        TagsCallback onDispatch;
        TagsCallback onChangeShelf;
        TagsCallback onResetTags;
        std::function<void(const QString& itemId, const std::optional<QString>& nodeId)> openNodeGraph;
    };

    ShelfTagLotCard(ShelfTagLotSummary lot, ShelfTagLotCardMetrics metrics, Callbacks callbacks,
                    QWidget* parent = nullptr);

    const ShelfTagLotSummary& lot() const { return _lot; }
    // Resolves the product and unit names shown.
    void setTextLookup(std::function<QString(const QString&)> itemName,
                       std::function<QString(const QString&)> unitName);
    QSize sizeHint() const override;
    // Opens the lot menu at the menu button.
    QMenu* openMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ShelfTagLotSummary _lot;
    ShelfTagLotCardMetrics _metrics;
    Callbacks _callbacks;
    std::function<QString(const QString&)> _itemName;
    std::function<QString(const QString&)> _unitName;
    bool _hovered = false;
};
