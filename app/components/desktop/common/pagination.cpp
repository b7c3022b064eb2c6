#include "components/desktop/common/pagination.h"

#include "model/sys/common_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace pagination {

qint64 targetPage(qint64 p, qint64 pageTotal) {
    if (p > pageTotal)
        p = pageTotal;
    return p < 1 ? 1 : p;
}

QString pageCountText(int width, qint64 pageTotal) {
    if (width < 180)
        return QString();
    return QStringLiteral(" / %1").arg(pageTotal) + (width >= 300 ? QStringLiteral("页,") : QString());
}

QString totalText(int width, qint64 total) {
    return width >= 300 ? QStringLiteral(" 共%1条").arg(total) : QString();
}

}  // namespace pagination

// ---- Pagination ------------------------------------------------------------------------

Pagination::Pagination(const CommonPage& page, std::function<void(qint64)> onChange, QWidget* parent)
    : QWidget(parent), _onChange(std::move(onChange)) {
    setObjectName(QStringLiteral("pagination"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _previous = new QPushButton(QStringLiteral("‹"), this);
    _previous->setObjectName(QStringLiteral("paginationPrevious"));
    _next = new QPushButton(QStringLiteral("›"), this);
    _next->setObjectName(QStringLiteral("paginationNext"));
    _next->setStyleSheet(
        QStringLiteral("QPushButton { background: #3780F4; color: white; border-radius: 4px; }"
                       "QPushButton:disabled { background: #C8C8C8; }"));
    _box = new QLineEdit(this);
    _box->setObjectName(QStringLiteral("paginationBox"));
    _box->setAlignment(Qt::AlignCenter);
    _box->setFixedWidth(56);
    _box->setValidator(new QIntValidator(this));
    _count = new QLabel(this);
    _count->setObjectName(QStringLiteral("paginationCount"));
    _count->setStyleSheet(QStringLiteral("color: grey;"));
    _total = new QLabel(this);
    _total->setObjectName(QStringLiteral("paginationTotal"));
    _total->setStyleSheet(QStringLiteral("color: grey; font-size: 12px;"));
    // The counts follow the width the pager is given; they never widen it.
    _count->setMinimumWidth(1);
    _total->setMinimumWidth(1);
    _previous->setFixedWidth(32);
    _next->setFixedWidth(32);
    row->addWidget(_previous);
    row->addSpacing(20);
    row->addStretch(1);
    row->addWidget(_box);
    row->addWidget(_count);
    row->addWidget(_total);
    row->addStretch(1);
    row->addSpacing(20);
    row->addWidget(_next);
    connect(_previous, &QPushButton::clicked, this, [this] { goTo(_curPage - 1); });
    connect(_next, &QPushButton::clicked, this, [this] { goTo(_curPage + 1); });
    connect(_box, &QLineEdit::editingFinished, this, [this] {
        const QString text = _box->text().trimmed();
        goTo(text.isEmpty() ? 1 : text.toLongLong());
    });
    setPage(page);
}

void Pagination::setPage(const CommonPage& page) {
    _curPage = page.currentPage;
    _pageTotal = page.pageTotal;
    _rows = page.total;
    refresh();
}

void Pagination::goTo(qint64 page) {
    const qint64 target = pagination::targetPage(page, _pageTotal);
    QPointer<Pagination> self(this);
    if (_onChange)
        _onChange(target);
    if (!self)
        return;
    _curPage = target;
    refresh();
}

void Pagination::refresh() {
    _previous->setEnabled(_curPage > 1);
    _next->setEnabled(_curPage < _pageTotal);
    _box->setText(QString::number(_curPage));
    const QString count = pagination::pageCountText(width(), _pageTotal);
    const QString total = pagination::totalText(width(), _rows);
    _count->setText(count);
    _count->setVisible(!count.isEmpty());
    _total->setText(total);
    _total->setVisible(!total.isEmpty());
}

void Pagination::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

// ---- RadioButtonGroup --------------------------------------------------------------------

namespace {

// A row layout that wraps its items onto further lines.
class RadioFlowLayout : public QLayout {
public:
    explicit RadioFlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~RadioFlowLayout() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem* item) override { _items.append(item); }
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int i) const override { return _items.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < _items.size() ? _items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        QSize s;
        for (QLayoutItem* item : _items)
            s = s.expandedTo(item->minimumSize() + QSize(20, 5));
        return s;
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    // Each choice has 5 above it and 20 after it.
    int place(const QRect& rect, bool apply) const {
        int x = rect.x();
        int y = rect.y();
        int lineHeight = 0;
        for (QLayoutItem* item : _items) {
            const QSize hint = item->sizeHint();
            if (x + hint.width() > rect.right() && lineHeight > 0) {
                x = rect.x();
                y += lineHeight;
                lineHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + 5), hint));
            x += hint.width() + 20;
            lineHeight = std::max(lineHeight, hint.height() + 5);
        }
        return y + lineHeight - rect.y();
    }

    QList<QLayoutItem*> _items;
};

}  // namespace

RadioButtonGroup::RadioButtonGroup(QList<RadioItem> items, std::optional<QVariant> value,
                                   std::function<void(const std::optional<QVariant>&)> onChanged,
                                   QWidget* parent)
    : QWidget(parent)
    , _items(std::move(items))
    , _value(value)
    , _marked(value)
    , _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("radioButtonGroup"));
    auto* flow = new RadioFlowLayout(this);
    for (const RadioItem& item : _items) {
        auto* b = new QRadioButton(item.label, this);
        b->setAutoExclusive(false);
        if (!item.tooltip.isEmpty())
            b->setToolTip(item.tooltip);
        QVariant v = item.value;
        connect(b, &QRadioButton::clicked, this, [this, v] {
            _marked = v;
            refresh();
            if (_onChanged)
                _onChanged(v);
        });
        flow->addWidget(b);
    }
    if (!_marked && !_items.isEmpty()) {
        // The default choice is told to the owner once, after the first frame.
        _marked = _items.first().value;
        QPointer<RadioButtonGroup> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->_onChanged)
                    self->_onChanged(self->_marked);
            },
            Qt::QueuedConnection);
    }
    refresh();
}

QList<QRadioButton*> RadioButtonGroup::buttons() const {
    return findChildren<QRadioButton*>();
}

void RadioButtonGroup::setValue(const std::optional<QVariant>& value) {
    if (value != _value)
        _marked = value;
    _value = value;
    refresh();
}

void RadioButtonGroup::refresh() {
    const QList<QRadioButton*> all = buttons();
    for (int i = 0; i < all.size() && i < _items.size(); ++i)
        all[i]->setChecked(_marked && *_marked == _items[i].value);
}

// ---- ButtonGroup -----------------------------------------------------------------------

ButtonGroup::ButtonGroup(int selectedIndex, const QStringList& labels, std::function<void(int)> onChanged,
                         QWidget* parent)
    : QWidget(parent), _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("buttonGroup"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("buttonGroupFrame"));
    frame->setFixedWidth(200);
    frame->setStyleSheet(QStringLiteral(
        "#buttonGroupFrame { border: 1px solid #D1D5DB; border-radius: 6px; }"
        "QPushButton { border: none; border-radius: 0; color: #444; background: transparent; padding: 4px; }"
        "QPushButton:checked { background: #0078D4; color: white; }"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(frame);
            divider->setFrameShape(QFrame::VLine);
            divider->setStyleSheet(QStringLiteral("color: #D1D5DB;"));
            row->addWidget(divider);
        }
        auto* b = new QPushButton(labels[i], frame);
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, i] {
            setSelectedIndex(_selected);  // what is on stays the owner's choice
            if (_onChanged)
                _onChanged(i);
        });
        row->addWidget(b, 1);
        _buttons.append(b);
    }
    outer->addWidget(frame);
    outer->addStretch(1);
    setSelectedIndex(selectedIndex);
}

void ButtonGroup::setSelectedIndex(int index) {
    _selected = index;
    for (int i = 0; i < _buttons.size(); ++i)
        _buttons[i]->setChecked(i == index);
}
