#pragma once

#include "model/sys/common_page.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QToolButton;
class QMenu;

// The pager after the last row of a mobile list: previous, a drop-down of page numbers
// reading "第c/t页", next.
class PageWidget : public QWidget {
    Q_OBJECT
public:
    PageWidget(const CommonPage& page, std::function<void(qint64)> onPage, QWidget* parent = nullptr);

    // The page shown: currentPage, else from begin and pageSize.
    static qint64 currentPageOf(const CommonPage& page);
    // The page count: pageTotal, else from total and pageSize, else 1.
    static qint64 pageTotalOf(const CommonPage& page);
    // The drop-down's pages: 1, those within 3 of the current page, the last.
    static QList<qint64> pageEntries(qint64 current, qint64 total);
    // The page a request for `target` goes to, none when it is the page shown (or absent).
    static std::optional<qint64> resolveTarget(std::optional<qint64> target, qint64 current, qint64 total);

    void goTo(std::optional<qint64> target);
    QToolButton* previousButton() const { return _previous; }
    QToolButton* nextButton() const { return _next; }
    QToolButton* pagesButton() const { return _pages; }
    QMenu* pagesMenu() const { return _menu; }

private:
    qint64 _current;
    qint64 _total;
    std::function<void(qint64)> _onPage;
    QToolButton* _previous;
    QToolButton* _pages;
    QToolButton* _next;
    QMenu* _menu;
};
