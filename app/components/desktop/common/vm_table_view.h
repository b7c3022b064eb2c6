#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <memory>

class AppClock;
class AppTimer;
class ClockTween;
class ItemVo;
class QLabel;
class QStackedLayout;
class VMTableList;

// The width rule of one column: fixed logical pixels, or a share of the free width.
struct TableHeader {
    double width = 0;
    bool flex = false;
};

// The columns of the table: the first is the item column (always fixed), the others give
// the extra cells in order.
struct TableDesign {
    QList<TableHeader> headers;
};

// One row: the item's picture, name and series and the extra cells.
struct TableRowTile {
    QString key;
    QIcon picture;  // none: an empty framed box
    QString title;
    QString subtitle;
    QStringList cells;  // one per header after the first, at most
    std::function<void()> onTap;
    std::shared_ptr<const ItemVo> item;  // for the item-details tooltip on the title
};

namespace vm_table {

// The column widths of a list `width` wide: the item column (the first header's width plus
// the 10 after it), then one per extra cell: its own width, or its share of what is left.
QList<int> columnWidths(const TableDesign& design, int width);
// The selection mark's top and bottom gaps: at rest 24 and 16; just after the selection
// moved down the top gap starts at 0, after it moved up the bottom gap, growing back over
// the mark's progress `t` (0..1).
std::pair<double, double> markGaps(bool movedDown, bool movedUp, double t);

}  // namespace vm_table

// The rows of the current page for the list; every lookup is a constant-time read of a row.
class VMTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1 };
    explicit VMTableModel(QObject* parent = nullptr);

    void setRows(QList<TableRowTile> rows, int columns);
    const TableRowTile& tile(int row) const { return _rows.at(row); }
    // The rich text of the item-details tooltip of an item (none: no tooltip).
    void setItemDetails(std::function<QString(const ItemVo&)> details) { _details = std::move(details); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<TableRowTile> _rows;
    int _columns = 1;
    std::function<QString(const ItemVo&)> _details;
};

struct VMTableViewConfig {
    TableDesign design;
    QList<TableRowTile> rows;
    bool loading = false;
    bool canRead = true;
    std::function<QString(const ItemVo&)> itemDetails;
};

// The master–detail layout of the production page: a collapsible sidebar that lists items
// with a search area above and a pager under the list, and the detail content beside it.
// The owner loads the pages and learns of a chosen row through the row's onTap.
class VMTableView : public QWidget {
    Q_OBJECT
public:
    // `header`, `content` and `pagination` are taken over; the owner keeps driving them.
    VMTableView(VMTableViewConfig config, QWidget* header, QWidget* content, QWidget* pagination,
                AppClock& clock, QWidget* parent = nullptr);
    ~VMTableView() override;

    // A rebuild after a load: the selection mark is cleared, the collapsed state stays.
    void setConfig(VMTableViewConfig config);
    const VMTableViewConfig& config() const { return _config; }

    void pressRow(int index);
    void toggleCollapsed();
    void setHandleHovered(bool hovered);

    int selectedIndex() const { return _selected; }
    int previousIndex() const { return _previous; }
    bool collapsed() const { return _collapsed; }
    bool handleHovered() const { return _handleHovered; }
    // The mark's gaps now (top, bottom).
    std::pair<double, double> markGaps() const;
    // For the row painter: hovered and pressed rows of the list.
    int hoveredRow() const { return _hoveredRow; }
    int pressedRow() const { return _pressedRow; }

    QWidget* sidebar() const { return _sidebar; }
    QTableView* list() const;
    VMTableModel* model() const { return _model; }
    QWidget* handle() const { return _handle; }
    QWidget* searchArea() const { return _searchArea; }
    QWidget* pagerArea() const { return _pagerArea; }
    QWidget* loadingCover() const { return _loadingCover; }
    // What the list area shows: "list", "noRight", "empty".
    QString listState() const;
    double handleBarWidth() const;
    double chevronOpacity() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class VMTableList;
    void layoutParts();
    void applyConfig();
    void setHoveredRow(int row);
    void setPressedRow(int row);

    VMTableViewConfig _config;
    AppClock& _clock;
    VMTableModel* _model;
    QWidget* _sidebar;
    QWidget* _sidebarContent;
    QWidget* _sidebarLine;
    QWidget* _searchArea;
    QWidget* _searchHeader;
    QWidget* _pagerArea;
    QWidget* _listArea;
    QStackedLayout* _listStack;
    VMTableList* _list;
    QLabel* _noRight;
    QWidget* _empty;
    QWidget* _loadingCover;
    QWidget* _detail;
    QWidget* _handle;
    ClockTween* _collapse;
    ClockTween* _mark;
    ClockTween* _handleHover;
    std::unique_ptr<AppTimer> _markFrame;
    int _selected = -1;
    int _previous = -1;
    bool _markMovedDown = false;
    bool _markMovedUp = false;
    bool _collapsed = false;
    bool _handleHovered = false;
    int _hoveredRow = -1;
    int _pressedRow = -1;
};
