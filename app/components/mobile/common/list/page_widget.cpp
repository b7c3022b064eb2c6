#include "components/mobile/common/list/page_widget.h"

#include "components/mobile/common/search_display_style.h"
#include "utils/theme_provider.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <cmath>

PageWidget::PageWidget(const CommonPage& page, std::function<void(qint64)> onPage, QWidget* parent)
    : QWidget(parent)
    , _current(currentPageOf(page))
    , _total(pageTotalOf(page))
    , _onPage(std::move(onPage))
    , _previous(new QToolButton(this))
    , _pages(new QToolButton(this))
    , _next(new QToolButton(this))
    , _menu(new QMenu(this)) {
    setObjectName(QStringLiteral("pageWidget"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    _previous->setObjectName(QStringLiteral("pagePrevious"));
    _previous->setArrowType(Qt::LeftArrow);
    _previous->setEnabled(_current > 1);
    connect(_previous, &QToolButton::clicked, this, [this] { goTo(_current - 1); });
    _next->setObjectName(QStringLiteral("pageNext"));
    _next->setArrowType(Qt::RightArrow);
    _next->setEnabled(_current < _total);
    connect(_next, &QToolButton::clicked, this, [this] { goTo(_current + 1); });
    _pages->setObjectName(QStringLiteral("pageDropdown"));
    _pages->setText(QStringLiteral("第%1/%2页").arg(_current).arg(_total));
    _pages->setPopupMode(QToolButton::InstantPopup);
    _pages->setMenu(_menu);
    _menu->setObjectName(QStringLiteral("pageDropdownMenu"));
    for (const qint64 entry : pageEntries(_current, _total)) {
        QAction* action = _menu->addAction(QString::number(entry));
        action->setData(entry);
        if (entry == _current) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
        connect(action, &QAction::triggered, this, [this, entry] { goTo(entry); });
    }
    row->addWidget(_previous);
    row->addStretch(1);
    row->addWidget(_pages);
    row->addStretch(1);
    row->addWidget(_next);
    setStyleSheet(QStringLiteral("#pageDropdown { color: %1; border: none; padding: 4px 12px; }")
                      .arg(ThemeProvider::theme().textPrimary.name()));
}

qint64 PageWidget::currentPageOf(const CommonPage& page) {
    if (page.currentPage > 0)
        return page.currentPage;
    if (page.pageSize < 1)
        return 1;
    return page.begin / page.pageSize + 1;
}

qint64 PageWidget::pageTotalOf(const CommonPage& page) {
    if (page.pageTotal > 0)
        return page.pageTotal;
    if (page.total > 0 && page.pageSize > 0)
        return (page.total + page.pageSize - 1) / page.pageSize;
    return 1;
}

QList<qint64> PageWidget::pageEntries(qint64 current, qint64 total) {
    QList<qint64> entries{1};
    for (qint64 j = 2; j < total; ++j)
        if (std::abs(current - j) <= 3)
            entries << j;
    if (total > 1)
        entries << total;
    return entries;
}

std::optional<qint64> PageWidget::resolveTarget(std::optional<qint64> target, qint64 current, qint64 total) {
    if (!target)
        return std::nullopt;
    qint64 p = *target;
    if (p <= 0)
        p = 1;
    if (p > total)
        p = total;
    if (p == current)
        return std::nullopt;
    return p;
}

void PageWidget::goTo(std::optional<qint64> target) {
    if (const std::optional<qint64> p = resolveTarget(target, _current, _total); p && _onPage)
        _onPage(*p);
}
