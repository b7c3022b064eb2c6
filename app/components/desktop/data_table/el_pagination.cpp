#include "components/desktop/data_table/el_pagination.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString elPaginationAccent = QStringLiteral("#3780F4");
const QList<qint64> elPaginationSizes{10, 20, 30, 50, 100};
}  // namespace

void DataTablePaginator::setState(qint64 rowCount, qint64 rowsPerPage, qint64 firstRowIndex) {
    if (rowCount == _rowCount && rowsPerPage == _rowsPerPage && firstRowIndex == _firstRowIndex)
        return;
    _rowCount = rowCount;
    _rowsPerPage = rowsPerPage;
    _firstRowIndex = firstRowIndex;
    Q_EMIT changed();
}

void DataTablePaginator::setAttached(bool attached) {
    if (_attached == attached)
        return;
    _attached = attached;
    Q_EMIT changed();
}

QList<qint64> el_pagination::pages(qint64 pageCount, qint64 current) {
    QList<qint64> out;
    if (pageCount <= 5) {
        for (qint64 p = 1; p <= pageCount; ++p)
            out << p;
        return out;
    }
    const qint64 from = std::max<qint64>(current - 2, 1);
    const qint64 to = std::min(current + 2, pageCount);
    if (from > 1) {
        out << 1;
        if (from > 2)
            out << 0;
    }
    for (qint64 p = from; p <= to; ++p)
        out << p;
    if (to < pageCount) {
        if (to < pageCount - 1)
            out << 0;
        out << pageCount;
    }
    return out;
}

ElPagination::ElPagination(DataTablePaginator* controller, bool compact, QWidget* parent)
    : QWidget(parent), _controller(controller), _compact(compact) {
    setObjectName(QStringLiteral("elPagination"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    const QString linkStyle = QStringLiteral(
        "QPushButton { border: none; background: transparent; padding: 2px 6px; }"
        "QPushButton:disabled { color: #C0C4CC; }");
    if (_compact) {
        _compactLabel = new QLabel(this);
        _compactLabel->setObjectName(QStringLiteral("elPaginationCompactLabel"));
        _previous = new QPushButton(QStringLiteral("上一页"), this);
        _next = new QPushButton(QStringLiteral("下一页"), this);
        row->addWidget(_compactLabel);
        row->addStretch(1);
        row->addWidget(_previous);
        row->addWidget(_next);
    } else {
        row->addStretch(1);
        _normal = new QWidget(this);
        auto* line = new QHBoxLayout(_normal);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        _sizeBox = new QComboBox(_normal);
        _sizeBox->setObjectName(QStringLiteral("elPaginationSize"));
        for (qint64 s : elPaginationSizes)
            _sizeBox->addItem(QString::number(s) + QStringLiteral(" 条/页"), s);
        _total = new QLabel(_normal);
        _total->setObjectName(QStringLiteral("elPaginationTotal"));
        _previous = new QPushButton(QStringLiteral("‹"), _normal);
        _next = new QPushButton(QStringLiteral("›"), _normal);
        _previous->setStyleSheet(linkStyle);
        _next->setStyleSheet(linkStyle);
        auto* pages = new QWidget(_normal);
        _pagesLayout = new QHBoxLayout(pages);
        _pagesLayout->setContentsMargins(0, 0, 0, 0);
        _pagesLayout->setSpacing(2);
        _input = new QLineEdit(_normal);
        _input->setObjectName(QStringLiteral("elPaginationInput"));
        _input->setFixedSize(46, 28);
        _input->setAlignment(Qt::AlignCenter);
        _input->setValidator(new QIntValidator(1, 1 << 30, _input));
        _input->installEventFilter(this);
        line->addWidget(_sizeBox);
        line->addWidget(_total);
        line->addWidget(_previous);
        line->addWidget(pages);
        line->addWidget(_next);
        line->addWidget(new QLabel(QStringLiteral("前往 "), _normal));
        line->addWidget(_input);
        line->addWidget(new QLabel(QStringLiteral(" 页"), _normal));
        row->addWidget(_normal);
        row->addStretch(1);
        connect(_sizeBox, &QComboBox::activated, this, [this](int index) {
            const qint64 size = _sizeBox->itemData(index).toLongLong();
            if (size != _controller->rowsPerPage())
                _controller->setRowsPerPage(size);
        });
        connect(_input, &QLineEdit::textEdited, this, [this](const QString& text) {
            bool ok = false;
            const qint64 value = text.toLongLong(&ok);
            if (ok)
                _pendingPageValue = value;
        });
        connect(_input, &QLineEdit::returnPressed, this, [this] { _input->clearFocus(); });
    }
    _previous->setObjectName(QStringLiteral("elPaginationPrevious"));
    _next->setObjectName(QStringLiteral("elPaginationNext"));
    connect(_previous, &QPushButton::clicked, this,
            [this] { handlePageChange(_controller->firstRowIndex() - _controller->rowsPerPage()); });
    connect(_next, &QPushButton::clicked, this,
            [this] { handlePageChange(_controller->firstRowIndex() + _controller->rowsPerPage()); });
    connect(_controller, &DataTablePaginator::changed, this, &ElPagination::onControllerChanged);
    rebuild();
}

qint64 ElPagination::pageCount() const {
    const qint64 n = _controller->rowCount();
    const qint64 s = std::max<qint64>(_controller->rowsPerPage(), 1);
    return std::max<qint64>(1, (n + s - 1) / s);
}

qint64 ElPagination::currentPage() const {
    const qint64 s = std::max<qint64>(_controller->rowsPerPage(), 1);
    return _controller->rowCount() == 0 ? 1 : _controller->firstRowIndex() / s + 1;
}

bool ElPagination::previousPossible() const {
    return _controller->rowCount() >= 1 && _controller->firstRowIndex() >= 1;
}

bool ElPagination::nextPossible() const {
    return _controller->firstRowIndex() + _controller->rowsPerPage() < _controller->rowCount();
}

void ElPagination::handlePageChange(qint64 row) {
    const qint64 n = _controller->rowCount();
    if (n == 0)
        return;
    const qint64 s = std::max<qint64>(_controller->rowsPerPage(), 1);
    const qint64 q = (n + s - 1) / s;
    if (row < 0)
        row = 0;
    if (row >= n)
        row = std::max<qint64>(0, s * (q - 1));
    if (row != _controller->firstRowIndex())
        _controller->goToRow(row);
}

void ElPagination::applyPendingPageValue() {
    const qint64 n = _controller->rowCount();
    const qint64 s = std::max<qint64>(_controller->rowsPerPage(), 1);
    const qint64 q = (n + s - 1) / s;
    qint64 target = std::min(std::max<qint64>(_pendingPageValue.value_or(1), 1), q);
    _pendingPageValue.reset();
    const qint64 row = s * (target - 1);
    if (row != _controller->firstRowIndex())
        handlePageChange(row);
    else if (_input)
        _input->setText(QString::number(currentPage()));
}

bool ElPagination::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _input && event->type() == QEvent::FocusOut && _pendingPageValue)
        applyPendingPageValue();
    return QWidget::eventFilter(watched, event);
}

QStringList ElPagination::pageItemTexts() const {
    QStringList out;
    for (QWidget* w : _pageItems) {
        if (auto* b = qobject_cast<QPushButton*>(w))
            out << b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
    }
    return out;
}

void ElPagination::onControllerChanged() {
    const qint64 n = _controller->rowCount();
    const qint64 s = _controller->rowsPerPage();
    const qint64 f = _controller->firstRowIndex();
    if (n == _lastRowCount && s == _lastRowsPerPage && f == _lastFirstRowIndex)
        return;
    _lastRowCount = n;
    _lastRowsPerPage = s;
    _lastFirstRowIndex = f;
    rebuild();
}

void ElPagination::rebuild() {
    const qint64 n = _controller->rowCount();
    const qint64 s = _controller->rowsPerPage();
    const qint64 f = _controller->firstRowIndex();
    const qint64 p = pageCount();
    const qint64 c = currentPage();
    _previous->setEnabled(previousPossible());
    _next->setEnabled(nextPossible());
    if (_compact) {
        _compactLabel->setText(QStringLiteral("第 %1 / %2 页").arg(c).arg(p));
        return;
    }
    _normal->setVisible(n != 0);
    _sizeBox->setCurrentIndex(static_cast<int>(elPaginationSizes.indexOf(s)));
    _total->setText(QStringLiteral("共 %1 条").arg(n));
    if (!_input->hasFocus())
        _input->setText(QString::number(c));
    qDeleteAll(_pageItems);
    _pageItems.clear();
    _pageButtons.clear();
    if (n == 0)
        return;
    for (qint64 page : el_pagination::pages(p, c)) {
        if (page == 0) {
            auto* gap = new QLabel(QStringLiteral("..."), this);
            _pagesLayout->addWidget(gap);
            _pageItems << gap;
            continue;
        }
        auto* b = new QPushButton(QString::number(page), this);
        b->setObjectName(QStringLiteral("elPaginationPage%1").arg(page));
        const qint64 first = s * (page - 1);
        const bool current = first == f;
        b->setEnabled(!current);
        b->setStyleSheet(current ? QStringLiteral("QPushButton { border: none; background: transparent; "
                                                  "font-weight: bold; color: %1; padding: 2px 6px; }")
                                       .arg(elPaginationAccent)
                                 : QStringLiteral("QPushButton { border: none; background: transparent; "
                                                  "padding: 2px 6px; }"));
        connect(b, &QPushButton::clicked, this, [this, first] { handlePageChange(first); });
        _pagesLayout->addWidget(b);
        _pageItems << b;
        _pageButtons << b;
    }
}
