#pragma once

#include "components/common/machine_status/shelf_tag_lot_aggregator.h"
#include "pages/desktop/machine_status/views/desktop_shelf_detail_flyout.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class ModalBottomSheetRoute;
class ShelfVo;

// The short grey bar at the top of a bottom sheet.
QWidget* mobileShelfSheetHandle(QWidget* parent);

// What a lot of the mobile shelf detail reaches: four lot actions and the node graph.
struct MobileShelfLotActions {
    using TagsCallback = std::function<void(const std::vector<BizTagVo>&)>;
    TagsCallback onStockOut;
    TagsCallback onDispatch;
    TagsCallback onChangeShelf;
    TagsCallback onResetTags;
    // Called a frame after the action sheet closed, while the card lives.
    std::function<void(const QString& itemId, const std::optional<QString>& nodeId)> openNodeGraph;
};

// One lot of the mobile shelf detail; pressing it opens its action sheet ("批料操作").
class MobileShelfTagLotDetailCard : public QWidget {
    Q_OBJECT

public:
    MobileShelfTagLotDetailCard(ShelfTagLotSummary lot, bool first, bool matched,
                                MobileShelfLotActions actions, const ShelfDetailLookups& lookups,
                                QWidget* parent = nullptr);

    const ShelfTagLotSummary& lot() const { return _lot; }
    bool first() const { return _first; }
    bool matched() const { return _matched; }
    QColor borderColor() const;
    double borderWidth() const;
    QColor accentColor() const;
    // The action sheet over the card's window: each entry closes it first, then acts.
    ModalBottomSheetRoute* showActionSheet();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showNodeGraph();

    ShelfTagLotSummary _lot;
    bool _first;
    bool _matched;
    MobileShelfLotActions _actions;
};

// The content of a shelf's bottom sheet on the mobile board: a hero with the shelf's figures
// and its lots one below the other. A pure view: it loads nothing.
class MobileShelfDetailSheet : public QWidget {
    Q_OBJECT

public:
    MobileShelfDetailSheet(const ShelfVo& shelf, QSet<QString> matchedTagKeys, MobileShelfLotActions actions,
                           ShelfDetailLookups lookups, QWidget* parent = nullptr);

    const std::vector<ShelfTagLotSummary>& lots() const { return _lots; }
    QList<MobileShelfTagLotDetailCard*> cards() const;
    QSize sizeHint() const override;

private:
    std::vector<ShelfTagLotSummary> _lots;
    QWidget* _body = nullptr;
};
