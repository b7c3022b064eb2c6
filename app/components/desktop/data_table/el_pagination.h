#pragma once

#include <QList>
#include <QObject>
#include <QWidget>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The paging state shared by a data table and its pager: total rows, page size and the
// first row of the page shown. The table acts on the requests; the pager only asks.
class DataTablePaginator : public QObject {
    Q_OBJECT
public:
    explicit DataTablePaginator(QObject* parent = nullptr) : QObject(parent) {}

    qint64 rowCount() const { return _rowCount; }
    qint64 rowsPerPage() const { return _rowsPerPage; }
    qint64 firstRowIndex() const { return _firstRowIndex; }
    bool attached() const { return _attached; }

    // Set by the table.
    void setState(qint64 rowCount, qint64 rowsPerPage, qint64 firstRowIndex);
    void setAttached(bool attached);

    // Requests to the table.
    void goToRow(qint64 row) { Q_EMIT goToRowRequested(row); }
    void setRowsPerPage(qint64 rows) { Q_EMIT rowsPerPageRequested(rows); }

Q_SIGNALS:
    void changed();
    void goToRowRequested(qint64 row);
    void rowsPerPageRequested(qint64 rows);

private:
    qint64 _rowCount = 0;
    qint64 _rowsPerPage = 20;
    qint64 _firstRowIndex = 0;
    bool _attached = false;
};

namespace el_pagination {
// The numbered buttons for `pageCount` pages around `current`; 0 stands for a "..." marker.
QList<qint64> pages(qint64 pageCount, qint64 current);
}  // namespace el_pagination

// The pager under every desktop data table: page sizes, total, previous/next, page buttons
// with gaps and a page jump; or, compact, "第 m / n 页" with previous and next.
class ElPagination : public QWidget {
    Q_OBJECT
public:
    ElPagination(DataTablePaginator* controller, bool compact, QWidget* parent = nullptr);

    qint64 pageCount() const;
    qint64 currentPage() const;
    bool previousPossible() const;
    bool nextPossible() const;

    // Clamps and moves to the page holding row `row`.
    void handlePageChange(qint64 row);
    void setPendingPageValue(std::optional<qint64> value) { _pendingPageValue = value; }
    void applyPendingPageValue();

    QComboBox* sizeBox() const { return _sizeBox; }
    QLabel* totalLabel() const { return _total; }
    QPushButton* previousButton() const { return _previous; }
    QPushButton* nextButton() const { return _next; }
    QLineEdit* pageInput() const { return _input; }
    QLabel* compactLabel() const { return _compactLabel; }
    // The page buttons and markers in order: the number, or "..." for a marker.
    QStringList pageItemTexts() const;
    QList<QPushButton*> pageButtons() const { return _pageButtons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onControllerChanged();
    void rebuild();

    DataTablePaginator* _controller;
    bool _compact;
    qint64 _lastRowCount = -1;
    qint64 _lastRowsPerPage = -1;
    qint64 _lastFirstRowIndex = -1;
    std::optional<qint64> _pendingPageValue;

    QWidget* _normal = nullptr;
    QComboBox* _sizeBox = nullptr;
    QLabel* _total = nullptr;
    QPushButton* _previous = nullptr;
    QPushButton* _next = nullptr;
    QHBoxLayout* _pagesLayout = nullptr;
    QList<QWidget*> _pageItems;
    QList<QPushButton*> _pageButtons;
    QLineEdit* _input = nullptr;
    QLabel* _compactLabel = nullptr;
};
