#include "components/desktop/common/form_table.h"

#include "components/desktop/common/form_label.h"
#include "utils/info_utils.h"
#include "utils/theme_provider.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace form_table {

double linkColumnWidth(const BtnCtrl& ctrl) {
    if (!ctrl.canAdd && !ctrl.canDelete)
        return 0;
    return (ctrl.canAdd ? 58 : 20) + (ctrl.canDelete ? 38 : 0);
}

QList<double> columnWidths(const QList<TableColumn>& columns, const BtnCtrl& ctrl, double available,
                           bool fitWidth) {
    const double link = linkColumnWidth(ctrl);
    double minimum = link;
    double fixedSum = link;
    double flexSum = 0;
    for (const TableColumn& c : columns) {
        minimum += c.width.flex ? 175 : c.width.value;
        if (c.width.flex)
            flexSum += c.width.value;
        else
            fixedSum += c.width.value;
    }
    double total = std::max(0.0, available - 2);
    if (!fitWidth)
        total = std::max(total, minimum);
    const double free = std::max(0.0, total - fixedSum);
    QList<double> widths;
    for (const TableColumn& c : columns)
        widths.append(c.width.flex ? (flexSum > 0 ? free * c.width.value / flexSum : 0) : c.width.value);
    if (link > 0)
        widths.append(link);
    return widths;
}

double bodyHeightLimit(std::optional<double> maxHeight, std::optional<double> reservedHeight,
                       double screenHeight) {
    if (maxHeight)
        return *maxHeight;
    if (reservedHeight)
        return screenHeight - *reservedHeight;
    return screenHeight;
}

}  // namespace form_table

void formTableWarnLastRow() {
    InfoUtils::warning(QStringLiteral("请勿删除最后一行"));
}

namespace {

constexpr char kFormTableLinkStyle[] =
    "QPushButton { border: none; background: transparent; color: #3780F4; padding: 0 4px; }"
    "QPushButton:hover { color: #2563EB; text-decoration: underline; }";

QWidget* formTableHeaderCell(const QString& title, QWidget* parent) {
    auto* cell = new QWidget(parent);
    cell->setObjectName(QStringLiteral("formTh"));
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(10, 9, 0, 9);
    auto* label = new QLabel(title, cell);
    label->setObjectName(QStringLiteral("formThTitle"));
    label->setFont(ThemeProvider::body().font);
    label->setStyleSheet(QStringLiteral("color: #8A8F99; background: transparent;"));
    layout->addWidget(label);
    return cell;
}

}  // namespace

FormInputTd::FormInputTd(QWidget* child, bool hasValidator, QWidget* parent)
    : QWidget(parent), _child(child), _flag(hasValidator || form_label::validatorFlag(child, false)) {
    setObjectName(QStringLiteral("formInputTd"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 8, 5, 3);
    layout->setSpacing(0);
    auto* box = new QWidget(this);
    box->setFixedHeight(_flag ? form_label::kValidatedHeight : form_label::kInputHeight);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    if (child)
        boxLayout->addWidget(child);
    layout->addWidget(box);
    setFixedHeight(box->height() + 11);
}

FormTextTd::FormTextTd(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
    setObjectName(QStringLiteral("formTextTd"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 0, 0);
    auto* box = new QWidget(this);
    box->setFixedHeight(form_label::kInputHeight);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    if (child)
        boxLayout->addWidget(child, 1, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(box);
    setFixedHeight(form_label::kInputHeight + 8);
}

FormTextTd* FormTextTd::text(const QString& text, QWidget* parent) {
    return new FormTextTd(new QLabel(text), parent);
}

FormTableView::FormTableView(QList<TableColumn> columns, BtnCtrl ctrl, Options options, QWidget* parent)
    : QWidget(parent), _columns(std::move(columns)), _ctrl(ctrl), _options(options) {
    setObjectName(QStringLiteral("formTable"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 0, 10, 10);
    outer->setSpacing(0);
    _hScroll = new QScrollArea(this);
    _hScroll->setObjectName(QStringLiteral("formTableScroll"));
    _hScroll->setFrameShape(QFrame::NoFrame);
    _hScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _hScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _hScroll->setWidgetResizable(false);
    _hScroll->setStyleSheet(QStringLiteral("#formTableScroll { background: transparent; }"));
    outer->addWidget(_hScroll);

    _frame = new QWidget();
    _frame->setObjectName(QStringLiteral("formTableFrame"));
    _frame->setAttribute(Qt::WA_StyledBackground);
    _frame->setStyleSheet(
        QStringLiteral("#formTableFrame { background: white; border: 1px solid #E5E7EB; border-radius: 4px; }"
                       "#formTableHeader { background: #F5F6F8; border-top-left-radius: 4px;"
                       " border-top-right-radius: 4px; }"));
    auto* frameLayout = new QVBoxLayout(_frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    _header = new QWidget(_frame);
    _header->setObjectName(QStringLiteral("formTableHeader"));
    _header->setAttribute(Qt::WA_StyledBackground);
    auto* headerLayout = new QHBoxLayout(_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    for (const TableColumn& c : _columns)
        headerLayout->addWidget(formTableHeaderCell(c.title, _header));
    if (form_table::linkColumnWidth(_ctrl) > 0)
        headerLayout->addWidget(formTableHeaderCell(QString(), _header));
    frameLayout->addWidget(_header);

    _bodyScroll = new QScrollArea(_frame);
    _bodyScroll->setObjectName(QStringLiteral("formTableBody"));
    _bodyScroll->setFrameShape(QFrame::NoFrame);
    _bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _bodyScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _bodyScroll->setWidgetResizable(true);
    _body = new QWidget();
    _body->setObjectName(QStringLiteral("formTableRows"));
    _bodyLayout = new QVBoxLayout(_body);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyLayout->setSpacing(0);
    _bodyLayout->addStretch();
    _bodyScroll->setWidget(_body);
    // The frame's white shows through the scrolled body.
    _bodyScroll->viewport()->setAutoFillBackground(false);
    _body->setAutoFillBackground(false);
    frameLayout->addWidget(_bodyScroll);
    _hScroll->setWidget(_frame);
}

QList<QWidget*> FormTableView::rowWidgets() const {
    QList<QWidget*> out;
    for (const void* key : _keys)
        out.append(_rows.value(key).widget.data());
    return out;
}

QPushButton* FormTableView::addLink(int index) const {
    return index >= 0 && index < _keys.size() ? _rows.value(_keys.at(index)).add.data() : nullptr;
}

QPushButton* FormTableView::deleteLink(int index) const {
    return index >= 0 && index < _keys.size() ? _rows.value(_keys.at(index)).remove.data() : nullptr;
}

int FormTableView::indexOfKey(const void* key) const {
    return static_cast<int>(_keys.indexOf(key));
}

FormTableView::Row FormTableView::makeRow(int index) {
    Row row;
    auto* widget = new QWidget(_body);
    widget->setObjectName(QStringLiteral("formTableRow"));
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<QWidget*> cells = buildRow(index, widget);
    // More cells than columns would break the grid; the builder must not give them.
    Q_ASSERT(cells.size() <= _columns.size());
    while (cells.size() > _columns.size())
        delete cells.takeLast();
    while (cells.size() < _columns.size())
        cells.append(FormTextTd::text(QString(), widget));
    for (QWidget* cell : cells) {
        cell->setParent(widget);
        layout->addWidget(cell, 0, Qt::AlignTop);
    }
    if (form_table::linkColumnWidth(_ctrl) > 0) {
        auto* links = new QWidget(widget);
        links->setObjectName(QStringLiteral("formTableLinks"));
        auto* linkLayout = new QHBoxLayout(links);
        linkLayout->setContentsMargins(0, 8, 0, 3);
        linkLayout->setSpacing(0);
        const void* key = rowRecord(index).get();
        QFont font = ThemeProvider::caption().font;
        font.setBold(true);
        auto makeLink = [&](const QString& text, const QString& name, auto onPress) {
            auto* b = new QPushButton(text, links);
            b->setObjectName(name);
            b->setFont(font);
            b->setFlat(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setFixedHeight(form_label::kInputHeight);
            b->setStyleSheet(QString::fromLatin1(kFormTableLinkStyle));
            QPointer<FormTableView> self(this);
            connect(b, &QPushButton::clicked, this, [self, key, onPress] {
                if (!self)
                    return;
                const int at = self->indexOfKey(key);
                if (at >= 0)
                    (self->*onPress)(at);
            });
            linkLayout->addWidget(b);
            return b;
        };
        if (_ctrl.canAdd)
            row.add = makeLink(QStringLiteral("新增"), QStringLiteral("formTableAdd"),
                               &FormTableView::onAddPressed);
        if (_ctrl.canDelete)
            row.remove = makeLink(QStringLiteral("删除"), QStringLiteral("formTableDelete"),
                                  &FormTableView::onRemovePressed);
        linkLayout->addStretch();
        links->setFixedHeight(form_label::kInputHeight + 11);
        layout->addWidget(links, 0, Qt::AlignTop);
        cells.append(links);
    }
    row.record = rowRecord(index);
    row.widget = widget;
    row.cells = cells;
    return row;
}

void FormTableView::refresh() {
    QList<const void*> keys;
    QHash<const void*, Row> rows;
    const int n = rowCount();
    for (int i = 0; i < n; ++i) {
        const void* key = rowRecord(i).get();
        if (rows.contains(key))
            continue;  // one record twice in the list gets one row
        keys.append(key);
        auto found = _rows.find(key);
        if (found != _rows.end() && found->widget) {
            rows.insert(key, *found);
            _rows.erase(found);
        } else {
            rows.insert(key, makeRow(i));
        }
    }
    // Rows whose record left the list; later, as a link of theirs may be the sender.
    for (const Row& gone : std::as_const(_rows))
        if (gone.widget) {
            gone.widget->hide();
            gone.widget->deleteLater();
        }
    _rows = std::move(rows);
    _keys = std::move(keys);
    for (const void* key : std::as_const(_keys))
        _bodyLayout->removeWidget(_rows.value(key).widget);
    for (int i = 0; i < _keys.size(); ++i) {
        QWidget* w = _rows.value(_keys.at(i)).widget;
        _bodyLayout->insertWidget(i, w);
        w->show();
    }
    applyWidths();
}

void FormTableView::applyWidths() {
    const double available = std::max(0, width() - 20);
    _widths = form_table::columnWidths(_columns, _ctrl, available, _options.fitWidth);
    double total = 0;
    QList<int> ints;
    for (double w : std::as_const(_widths)) {
        const int before = static_cast<int>(std::lround(total));
        total += w;
        ints.append(static_cast<int>(std::lround(total)) - before);
    }
    const auto headerCells =
        _header->findChildren<QWidget*>(QStringLiteral("formTh"), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < headerCells.size() && i < ints.size(); ++i)
        headerCells.at(i)->setFixedWidth(ints.at(i));
    int bodyHeight = 0;
    for (const void* key : std::as_const(_keys)) {
        const Row& row = _rows[key];
        for (int i = 0; i < row.cells.size() && i < ints.size(); ++i)
            row.cells.at(i)->setFixedWidth(ints.at(i));
        row.widget->adjustSize();
        bodyHeight += row.widget->sizeHint().height();
    }
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double screenHeight = screen ? screen->availableGeometry().height() : 1080;
    const double limit =
        form_table::bodyHeightLimit(_options.maxHeight, _options.reservedHeight, screenHeight);
    _bodyScroll->setFixedHeight(std::max(0, std::min(bodyHeight, static_cast<int>(limit))));
    const int tableWidth = static_cast<int>(std::lround(total)) + 2;
    _frame->setFixedSize(tableWidth, _header->sizeHint().height() + _bodyScroll->height() + 2);
    const bool scrolls = tableWidth > _hScroll->viewport()->width();
    _hScroll->setFixedHeight(_frame->height() +
                             (scrolls ? _hScroll->horizontalScrollBar()->sizeHint().height() : 0));
}

void FormTableView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidths();
}

void FormTableView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyWidths();
}
