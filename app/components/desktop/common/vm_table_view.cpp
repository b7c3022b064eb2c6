#include "components/desktop/common/vm_table_view.h"

#include "components/desktop/common/clock_tween.h"
#include "components/desktop/common/dialog_chrome.h"
#include "model/biz/item_vo.h"
#include "utils/app_clock.h"
#include "utils/theme_provider.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kVMTableExpanded = 320;
constexpr int kVMTableCollapsed = 68;
constexpr int kVMTableRowTop = 6;
constexpr int kVMTableRowPadding = 9;
constexpr int kVMTablePicture = 42;
constexpr int kVMTableRowHeight = kVMTableRowTop + 2 * kVMTableRowPadding + kVMTablePicture;
constexpr std::chrono::milliseconds kVMTableSlide{300};
constexpr std::chrono::milliseconds kVMTableHandleFade{200};
const QColor kVMTableAccent = QColor::fromRgba(0xFF3780F4);

QColor vmTableAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QEasingCurve vmTableEaseInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// A thin light line, centred in a box `height` high.
QWidget* vmTableDivider(int height, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setFixedHeight(height);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(box);
    line->setObjectName(QStringLiteral("vmTableDivider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E5E7EB;"));
    layout->addWidget(line, 0, Qt::AlignVCenter);
    return box;
}

// The white cover of a loading list: a ring over "加载中...".
class VMTableLoadingCover : public QWidget {
public:
    explicit VMTableLoadingCover(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("vmTableLoading"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#vmTableLoading { background: white; }"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        const QFont font = ThemeProvider::body().font;
        const int textHeight = QFontMetrics(font).height();
        const int top = (height() - 50 - 12 - textHeight) / 2;
        const QRectF ring((width() - 50) / 2.0 + 2, top + 2, 46, 46);
        p.setPen(QPen(vmTableAlpha(kVMTableAccent, 0.15), 4));
        p.drawEllipse(ring);
        p.setPen(QPen(kVMTableAccent, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, 90 * 16, -100 * 16);
        p.setFont(font);
        p.setPen(ThemeProvider::theme().textSecondary);
        p.drawText(QRect(0, top + 62, width(), textHeight), Qt::AlignCenter, QStringLiteral("加载中..."));
    }
};

}  // namespace

namespace vm_table {

QList<int> columnWidths(const TableDesign& design, int width) {
    QList<int> out;
    if (design.headers.isEmpty())
        return {std::max(0, width)};
    const int item = static_cast<int>(std::lround(design.headers.first().width)) + 10;
    out.append(item);
    double fixed = item;
    double flexSum = 0;
    for (qsizetype k = 1; k < design.headers.size(); ++k) {
        const TableHeader& h = design.headers.at(k);
        if (h.flex)
            flexSum += std::max(0.0, std::round(h.width));
        else
            fixed += h.width;
    }
    const double free = std::max(0.0, width - fixed);
    for (qsizetype k = 1; k < design.headers.size(); ++k) {
        const TableHeader& h = design.headers.at(k);
        const double w =
            h.flex ? (flexSum > 0 ? free * std::max(0.0, std::round(h.width)) / flexSum : 0) : h.width;
        out.append(static_cast<int>(std::floor(w)));
    }
    return out;
}

std::pair<double, double> markGaps(bool movedDown, bool movedUp, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {movedDown ? 24 * t : 24, movedUp ? 16 * t : 16};
}

}  // namespace vm_table

VMTableModel::VMTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void VMTableModel::setRows(QList<TableRowTile> rows, int columns) {
    beginResetModel();
    _rows = std::move(rows);
    _columns = std::max(1, columns);
    endResetModel();
}

int VMTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int VMTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : _columns;
}

QVariant VMTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const TableRowTile& t = _rows.at(index.row());
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            if (column == 0)
                return t.title;
            return column - 1 < t.cells.size() ? QVariant(t.cells.at(column - 1)) : QVariant();
        case SubtitleRole:
            return column == 0 ? QVariant(t.subtitle) : QVariant();
        case Qt::DecorationRole:
            return column == 0 && !t.picture.isNull() ? QVariant(t.picture) : QVariant();
        case Qt::ToolTipRole:
            // Built only when the pointer rests on a title.
            if (column == 0 && t.item && _details)
                return _details(*t.item);
            return {};
        case Qt::AccessibleTextRole:
            return column == 0 ? QVariant(t.title) : QVariant();
        default:
            return {};
    }
}

// The list of the sidebar: rows as hover-aware buttons painted by the row painter.
class VMTableList : public QTableView {
public:
    explicit VMTableList(VMTableView* owner, QWidget* parent) : QTableView(parent), _owner(owner) {
        setObjectName(QStringLiteral("vmTableList"));
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setShowGrid(false);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        horizontalHeader()->hide();
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(kVMTableRowHeight);
        setWordWrap(false);
        setStyleSheet(QStringLiteral("#vmTableList { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
    }

    // The row's box (below its 6 of top space), across all columns, in viewport coordinates.
    QRect rowBox(int row) const {
        const int last = model() ? model()->columnCount() - 1 : 0;
        QRect r = visualRect(model()->index(row, 0)).united(visualRect(model()->index(row, last)));
        return r.adjusted(0, kVMTableRowTop, 0, 0);
    }
    // The focus border shows while the keyboard drives the list, as the toolkit's does.
    bool keyboardHighlight() const { return hasFocus() && _keyboardHighlight; }
    QRect pictureRect(int row) const {
        const QRect box = rowBox(row);
        return QRect(box.left() + 8, box.top() + kVMTableRowPadding, kVMTablePicture, kVMTablePicture);
    }
    QRect titleRect(int row) const {
        const QRect cell = visualRect(model()->index(row, 0));
        const QRect pic = pictureRect(row);
        const int left = pic.right() + 1 + 8;
        const int height = QFontMetrics(ThemeProvider::body().font).height();
        return QRect(left, pic.top() + 2, std::max(0, cell.right() - 10 - left), height);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        QTableView::mouseMoveEvent(event);
        _owner->setHoveredRow(rowAt(event->position().toPoint().y()));
    }
    void leaveEvent(QEvent* event) override {
        QTableView::leaveEvent(event);
        _owner->setHoveredRow(-1);
        _owner->setPressedRow(-1);
    }
    void mousePressEvent(QMouseEvent* event) override {
        _keyboardHighlight = false;
        QTableView::mousePressEvent(event);
        if (event->button() == Qt::LeftButton)
            _owner->setPressedRow(rowAt(event->position().toPoint().y()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int pressed = _owner->pressedRow();
        QTableView::mouseReleaseEvent(event);
        _owner->setPressedRow(-1);
        if (event->button() == Qt::LeftButton && pressed >= 0 &&
            rowAt(event->position().toPoint().y()) == pressed)
            _owner->pressRow(pressed);
    }
    void keyPressEvent(QKeyEvent* event) override {
        _keyboardHighlight = true;
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            currentIndex().isValid()) {
            _owner->pressRow(currentIndex().row());
            return;
        }
        QTableView::keyPressEvent(event);
        viewport()->update();
    }
    void focusInEvent(QFocusEvent* event) override {
        // Hiding the focused search field also moves the focus here "by Tab": only keys
        // typed into the list count as keyboard use.
        _keyboardHighlight = false;
        QTableView::focusInEvent(event);
        if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
            setCurrentIndex(model()->index(0, 0));
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QTableView::focusOutEvent(event);
        viewport()->update();
    }
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = indexAt(help->pos());
            QString text;
            if (index.isValid() && titleRect(index.row()).contains(help->pos()))
                text = model()->data(model()->index(index.row(), 0), Qt::ToolTipRole).toString();
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text, viewport(), titleRect(index.row()));
            return true;
        }
        return QTableView::viewportEvent(event);
    }

private:
    VMTableView* _owner;
    bool _keyboardHighlight = false;
};

namespace {

// Paints each cell's slice of its row's box, then the cell's own content.
class VMTableRowDelegate : public QStyledItemDelegate {
public:
    VMTableRowDelegate(VMTableView* owner, VMTableList* list)
        : QStyledItemDelegate(list), _owner(owner), _list(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int row = index.row();
        const bool selected = row == _owner->selectedIndex();
        const bool hovered = row == _owner->hoveredRow();
        const bool pressed = row == _owner->pressedRow();
        const QRect box = _list->rowBox(row);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The slice of the row that is this cell's, with room under it for the shadow.
        p->setClipRect(option.rect.adjusted(0, 0, 0, kVMTableRowTop));
        const QRectF boxF = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(boxF, 8, 8);
        if (selected) {
            for (int i = 1; i <= 4; ++i) {
                QPainterPath shadow;
                shadow.addRoundedRect(boxF.adjusted(-i / 2.0, i / 2.0, i / 2.0, i), 8 + i / 2.0, 8 + i / 2.0);
                p->fillPath(shadow, vmTableAlpha(kVMTableAccent, 0.035));
            }
            p->fillPath(path, Qt::white);
            p->fillPath(path, vmTableAlpha(kVMTableAccent, pressed ? 0.13 : hovered ? 0.10 : 0.07));
            p->setPen(QPen(vmTableAlpha(kVMTableAccent, 0.30), 1));
            p->drawPath(path);
        } else if (pressed || hovered) {
            p->fillPath(path, QColor(0, 0, 0, pressed ? 0x06 : 0x09));
        }
        if (_list->keyboardHighlight() && _list->currentIndex().row() == row) {
            p->setPen(QPen(ThemeProvider::theme().textPrimary, 2));
            p->drawRoundedRect(boxF.adjusted(1, 1, -1, -1), 7, 7);
        }
        p->setClipRect(option.rect);
        if (index.column() == 0)
            paintItemColumn(p, option, index, box, selected);
        else
            paintCell(p, option, index, box);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(0, kVMTableRowHeight);
    }

private:
    void paintItemColumn(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                         const QRect& box, bool selected) const {
        const QRect pic = _list->pictureRect(index.row());
        QPainterPath frame;
        frame.addRoundedRect(QRectF(pic).adjusted(-0.5, -0.5, 0.5, 0.5), 4, 4);
        p->fillPath(frame, Qt::white);
        p->setPen(QPen(QColor(0xE5, 0xE7, 0xEB), 1));
        p->drawPath(frame);
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        if (!icon.isNull()) {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(pic).adjusted(1, 1, -1, -1), 4, 4);
            p->save();
            p->setClipPath(clip, Qt::IntersectClip);
            icon.paint(p, pic.adjusted(1, 1, -1, -1));
            p->restore();
        }
        const QRect title = _list->titleRect(index.row());
        p->setFont(ThemeProvider::body().font);
        p->setPen(ThemeProvider::theme().textPrimary);
        const QString titleText = index.data(Qt::DisplayRole).toString();
        p->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(p->font()).elidedText(titleText, Qt::ElideRight, title.width()));
        const QFont captionFont = ThemeProvider::caption().font;
        const QRect sub(title.left(), title.bottom() + 1 + 4, title.width(),
                        QFontMetrics(captionFont).height());
        p->setFont(captionFont);
        p->setPen(ThemeProvider::theme().textSecondary);
        p->drawText(
            sub, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(captionFont)
                .elidedText(index.data(VMTableModel::SubtitleRole).toString(), Qt::ElideRight, sub.width()));
        if (selected) {
            const auto [top, bottom] = _owner->markGaps();
            const QRectF mark(box.left(), box.top() + top, 3, std::max(3.0, box.height() - top - bottom));
            p->setPen(Qt::NoPen);
            p->setBrush(ThemeProvider::theme().accent.normal);
            p->drawRoundedRect(mark, 1.5, 1.5);
        }
        Q_UNUSED(option);
    }

    void paintCell(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QRect& box) const {
        const QRect cell(option.rect.left(), box.top(), option.rect.width() - 4, box.height());
        p->setFont(ThemeProvider::body().font);
        p->setPen(ThemeProvider::theme().textPrimary);
        p->drawText(
            cell, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(p->font()).elidedText(index.data().toString(), Qt::ElideRight, cell.width()));
    }

    VMTableView* _owner;
    VMTableList* _list;
};

// The handle on the sidebar's edge: a bar that widens and turns blue under the pointer,
// with a chevron pointing where a click slides the sidebar.
class VMTableHandle : public QWidget {
public:
    explicit VMTableHandle(VMTableView* owner, QWidget* parent) : QWidget(parent), _owner(owner) {
        setObjectName(QStringLiteral("vmTableHandle"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(40, 100);
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        _owner->setHandleHovered(true);
    }
    void leaveEvent(QEvent* event) override {
        QWidget::leaveEvent(event);
        _owner->setHandleHovered(false);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _owner->toggleCollapsed();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = _owner->handleBarWidth();
        const double t = _owner->chevronOpacity();
        const QColor grey = vmTableAlpha(QColor(0x8A, 0x8F, 0x99), 0.5);
        const QColor blue = vmTableAlpha(kVMTableAccent, 0.8);
        const QColor color = QColor::fromRgbF(grey.redF() + (blue.redF() - grey.redF()) * t,
                                              grey.greenF() + (blue.greenF() - grey.greenF()) * t,
                                              grey.blueF() + (blue.blueF() - grey.blueF()) * t,
                                              grey.alphaF() + (blue.alphaF() - grey.alphaF()) * t);
        const QRectF bar((width() - w) / 2.0, (height() - 80) / 2.0, w, 80);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(bar, std::min(4.0, w / 2), std::min(4.0, w / 2));
        if (t > 0) {
            p.setOpacity(t);
            p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = bar.center();
            const double d = _owner->collapsed() ? 1 : -1;  // right when collapsed
            const QPointF pts[3] = {c + QPointF(-2.25 * d, -4.5), c + QPointF(2.25 * d, 0),
                                    c + QPointF(-2.25 * d, 4.5)};
            p.drawPolyline(pts, 3);
        }
    }

private:
    VMTableView* _owner;
};

}  // namespace

VMTableView::VMTableView(VMTableViewConfig config, QWidget* header, QWidget* content, QWidget* pagination,
                         AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("vmTableView"));
    _model = new VMTableModel(this);
    _collapse = new ClockTween(_clock, 0, this);
    _collapse->setCurve(vmTableEaseInOut());
    _mark = new ClockTween(_clock, 1, this);
    _handleHover = new ClockTween(_clock, 0, this);

    _detail = new QWidget(this);
    _detail->setObjectName(QStringLiteral("vmTableDetail"));
    _detail->setAttribute(Qt::WA_StyledBackground);
    _detail->setStyleSheet(
        QStringLiteral("#vmTableDetail { background: #F4F6FA; border-left: 1px solid #E5E7EB; }"));
    auto* detailLayout = new QVBoxLayout(_detail);
    detailLayout->setContentsMargins(1, 0, 0, 0);
    if (content)
        detailLayout->addWidget(content);

    _sidebar = new QWidget(this);
    _sidebar->setObjectName(QStringLiteral("vmTableSidebar"));
    _sidebar->setAttribute(Qt::WA_StyledBackground);
    _sidebar->setStyleSheet(QStringLiteral("#vmTableSidebar { background: white; }"));
    _sidebarContent = new QWidget(_sidebar);
    // The thin line on the sidebar's right edge, above the content that slides under it.
    _sidebarLine = new QFrame(_sidebar);
    _sidebarLine->setObjectName(QStringLiteral("vmTableSidebarLine"));
    _sidebarLine->setStyleSheet(QStringLiteral("background: #E5E7EB;"));
    _sidebarContent->setObjectName(QStringLiteral("vmTableSidebarContent"));
    auto* column = new QVBoxLayout(_sidebarContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _searchArea = new QWidget(_sidebarContent);
    _searchArea->setObjectName(QStringLiteral("vmTableSearch"));
    auto* searchLayout = new QVBoxLayout(_searchArea);
    searchLayout->setContentsMargins(16, 16, 12, 0);
    searchLayout->setSpacing(0);
    _searchHeader = header;
    if (header)
        searchLayout->addWidget(header);
    searchLayout->addWidget(vmTableDivider(14, _searchArea));
    column->addWidget(_searchArea);

    _listArea = new QWidget(_sidebarContent);
    _listArea->setObjectName(QStringLiteral("vmTableListArea"));
    auto* listPadding = new QVBoxLayout(_listArea);
    listPadding->setContentsMargins(10, 0, 10, 0);
    auto* stackHost = new QWidget(_listArea);
    listPadding->addWidget(stackHost);
    _listStack = new QStackedLayout(stackHost);
    _list = new VMTableList(this, stackHost);
    _list->setModel(_model);
    _list->setItemDelegate(new VMTableRowDelegate(this, _list));
    _listStack->addWidget(_list);
    _noRight = new QLabel(QStringLiteral("No Data"), stackHost);
    _noRight->setObjectName(QStringLiteral("vmTableNoRight"));
    _noRight->setAlignment(Qt::AlignCenter);
    _listStack->addWidget(_noRight);
    _empty = new NoDataPlaceHolder(QStringLiteral("暂无数据 ～"), 0, 160,
                                   ThemeProvider::theme().textSecondary, _listArea);
    _listStack->addWidget(_empty);
    _loadingCover = new VMTableLoadingCover(_listArea);
    _listArea->installEventFilter(this);
    column->addWidget(_listArea, 1);

    _pagerArea = new QWidget(_sidebarContent);
    _pagerArea->setObjectName(QStringLiteral("vmTablePager"));
    auto* pagerColumn = new QVBoxLayout(_pagerArea);
    pagerColumn->setContentsMargins(0, 0, 0, 0);
    pagerColumn->setSpacing(0);
    auto* line = new QFrame(_pagerArea);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E5E7EB;"));
    pagerColumn->addWidget(line);
    auto* pagerBox = new QWidget(_pagerArea);
    auto* pagerLayout = new QVBoxLayout(pagerBox);
    pagerLayout->setContentsMargins(22, 11, 22, 11);
    if (pagination)
        pagerLayout->addWidget(pagination);
    pagerColumn->addWidget(pagerBox);
    column->addWidget(_pagerArea);

    _handle = new VMTableHandle(this, this);

    connect(_collapse, &ClockTween::valueChanged, this, [this] { layoutParts(); });
    connect(_mark, &ClockTween::valueChanged, _list->viewport(), qOverload<>(&QWidget::update));
    connect(_handleHover, &ClockTween::valueChanged, _handle, qOverload<>(&QWidget::update));
    applyConfig();
}

VMTableView::~VMTableView() = default;

QTableView* VMTableView::list() const {
    return _list;
}

void VMTableView::setConfig(VMTableViewConfig config) {
    _config = std::move(config);
    _selected = -1;
    _markFrame.reset();
    _mark->setValue(1);
    applyConfig();
}

void VMTableView::applyConfig() {
    _model->setItemDetails(_config.itemDetails);
    _model->setRows(_config.rows, std::max<int>(1, static_cast<int>(_config.design.headers.size())));
    _hoveredRow = _pressedRow = -1;
    if (!_config.canRead)
        _listStack->setCurrentWidget(_noRight);
    else if (_config.rows.isEmpty())
        _listStack->setCurrentWidget(_empty);
    else
        _listStack->setCurrentWidget(_list);
    _loadingCover->setVisible(_config.loading);
    _loadingCover->raise();
    layoutParts();
}

QString VMTableView::listState() const {
    QWidget* shown = _listStack->currentWidget();
    if (shown == _noRight)
        return QStringLiteral("noRight");
    if (shown == _empty)
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

std::pair<double, double> VMTableView::markGaps() const {
    return vm_table::markGaps(_markMovedDown, _markMovedUp, _mark->value());
}

void VMTableView::pressRow(int index) {
    if (index < 0 || index >= _config.rows.size())
        return;
    if (index != _selected) {
        _selected = index;
        if (_previous == -1)
            _previous = index;
        _markFrame.reset();
        if (_previous != _selected) {
            _markMovedDown = _previous < _selected;
            _markMovedUp = _previous > _selected;
            _mark->setValue(0);
            QPointer<VMTableView> self(this);
            // After the frame that shows the mark stretched, it settles.
            _markFrame = _clock.singleShot(std::chrono::milliseconds(0), [self] {
                if (!self || self->_previous == self->_selected)
                    return;
                self->_previous = self->_selected;
                self->_mark->animateTo(1, kVMTableSlide);
            });
        } else {
            _markMovedDown = _markMovedUp = false;
            _mark->setValue(1);
        }
        _list->viewport()->update();
    }
    // The tap may make the owner rebuild this view; call a copy.
    const std::function<void()> onTap = _config.rows.at(index).onTap;
    if (onTap)
        onTap();
}

void VMTableView::toggleCollapsed() {
    _collapsed = !_collapsed;
    _pagerArea->setVisible(!_collapsed);
    _collapse->animateTo(_collapsed ? 1 : 0, kVMTableSlide);
    _handle->update();
}

void VMTableView::setHandleHovered(bool hovered) {
    if (_handleHovered == hovered)
        return;
    _handleHovered = hovered;
    _handleHover->animateTo(hovered ? 1 : 0, kVMTableHandleFade);
}

double VMTableView::handleBarWidth() const {
    return 2 + 8 * _handleHover->value();
}

double VMTableView::chevronOpacity() const {
    return _handleHover->value();
}

void VMTableView::setHoveredRow(int row) {
    if (_hoveredRow == row)
        return;
    _hoveredRow = row;
    _list->viewport()->update();
}

void VMTableView::setPressedRow(int row) {
    if (_pressedRow == row)
        return;
    _pressedRow = row;
    _list->viewport()->update();
}

void VMTableView::layoutParts() {
    const double c = _collapse->eased();
    const int sideWidth =
        static_cast<int>(std::lround(kVMTableExpanded + (kVMTableCollapsed - kVMTableExpanded) * c));
    _sidebar->setGeometry(0, 0, sideWidth, height());
    // The content keeps its full width and is clipped: collapsed, only the pictures show.
    const int searchHeight = _searchArea->sizeHint().height();
    _searchArea->setMaximumHeight(static_cast<int>(std::lround(searchHeight * (1 - c))));
    _searchArea->setVisible(c < 1);
    _sidebarContent->setGeometry(0, 0, kVMTableExpanded, height());
    _sidebarLine->setGeometry(sideWidth - 1, 0, 1, height());
    _sidebarLine->raise();
    _detail->setGeometry(sideWidth, 0, std::max(0, width() - sideWidth), height());
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : height();
    _handle->move(sideWidth - 24, screenHeight / 2 - 50);
    _handle->raise();
    const QList<int> widths = vm_table::columnWidths(_config.design, kVMTableExpanded - 20);
    for (int i = 0; i < widths.size(); ++i)
        _list->setColumnWidth(i, widths.at(i));
}

void VMTableView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

bool VMTableView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _listArea && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        _loadingCover->setGeometry(_listArea->rect());
    return QWidget::eventFilter(watched, event);
}
