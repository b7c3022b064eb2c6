#pragma once

// moc cannot read <concepts>.
#ifndef Q_MOC_RUN
#include "model/biz/copyable_vo.h"
#endif

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The width of a form-table column: fixed logical pixels, or a share of the free width.
struct ColumnWidth {
    double value = 1;
    bool flex = false;
    static ColumnWidth fixed(double width) { return {width, false}; }
    static ColumnWidth flexible(double factor) { return {factor, true}; }
};

struct TableColumn {
    ColumnWidth width;
    QString key;  // for the form that made the column
    QString title;
};

// Which row links the table shows.
struct BtnCtrl {
    bool canAdd = false;
    bool canDelete = false;
    static BtnCtrl none() { return {false, false}; }
    static BtnCtrl deleteOnly() { return {false, true}; }
    static BtnCtrl both() { return {true, true}; }
};

namespace form_table {

// The link column's width: 58 with "新增" (20 without) plus 38 with "删除"; 0 without links.
double linkColumnWidth(const BtnCtrl& ctrl);
// The widths of the columns (the link column last, when shown) in a table `available` wide:
// the table is `available` − 2 wide, and with fitWidth false at least as wide as its columns,
// a flexible column counting 175 there. Flexible columns share what the fixed ones leave.
QList<double> columnWidths(const QList<TableColumn>& columns, const BtnCtrl& ctrl, double available,
                           bool fitWidth);
// The height limit of the body: maxHeight, else the screen less reservedHeight, else the screen.
double bodyHeightLimit(std::optional<double> maxHeight, std::optional<double> reservedHeight,
                       double screenHeight);

}  // namespace form_table

// An input cell: 34 high, or 54 when the input shows a validation line (its own answer) or
// the cell is told so; 5 left and right, 8 above, 3 below.
class FormInputTd : public QWidget {
    Q_OBJECT
public:
    explicit FormInputTd(QWidget* child, bool hasValidator = false, QWidget* parent = nullptr);
    bool validatorShown() const { return _flag; }
    QWidget* child() const { return _child; }

private:
    QWidget* _child;
    bool _flag;
};

// A read-only cell: 34 high, content centred vertically, 10 from the left and 8 above.
class FormTextTd : public QWidget {
    Q_OBJECT
public:
    explicit FormTextTd(QWidget* child, QWidget* parent = nullptr);
    static FormTextTd* text(const QString& text, QWidget* parent = nullptr);
    QWidget* child() const { return _child; }

private:
    QWidget* _child;
};

// The typeless part of FormTable: header, scrolled body of keyed rows, links and frame.
class FormTableView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<double> maxHeight;
        std::optional<double> reservedHeight;
        bool fitWidth = true;
    };

    QList<QWidget*> rowWidgets() const;
    // The "新增" and "删除" links of row `index` (null when not shown).
    QPushButton* addLink(int index) const;
    QPushButton* deleteLink(int index) const;
    QScrollArea* bodyScroll() const { return _bodyScroll; }
    QScrollArea* horizontalScroll() const { return _hScroll; }
    QWidget* headerRow() const { return _header; }
    QList<double> currentColumnWidths() const { return _widths; }
    // Builds the rows anew from the list: rows whose record is still there keep their cells.
    void refresh();

protected:
    FormTableView(QList<TableColumn> columns, BtnCtrl ctrl, Options options, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    virtual int rowCount() const = 0;
    // The row's record; it identifies the row and is kept alive as long as the row.
    virtual std::shared_ptr<const void> rowRecord(int index) const = 0;
    virtual QList<QWidget*> buildRow(int index, QWidget* parent) = 0;
    virtual void onAddPressed(int index) = 0;
    virtual void onRemovePressed(int index) = 0;

private:
    struct Row {
        std::shared_ptr<const void> record;
        QPointer<QWidget> widget;
        QList<QWidget*> cells;
        QPointer<QPushButton> add;
        QPointer<QPushButton> remove;
    };
    Row makeRow(int index);
    void applyWidths();
    int indexOfKey(const void* key) const;

    QList<TableColumn> _columns;
    BtnCtrl _ctrl;
    Options _options;
    QScrollArea* _hScroll;
    QWidget* _frame;
    QWidget* _header;
    QScrollArea* _bodyScroll;
    QWidget* _body;
    QVBoxLayout* _bodyLayout;
    QList<const void*> _keys;
    QHash<const void*, Row> _rows;
    QList<double> _widths;
};

// Shows "请勿删除最后一行".
void formTableWarnLastRow();

// The form's detail rows as one shared list of shared records: the table changes the very
// list the form reads, and a row keeps its cells while its record stays in the list.
template <class T>
using FormRows = std::shared_ptr<QList<std::shared_ptr<T>>>;

// An editable table of the form's detail rows with "新增" and "删除" on each row. A row keeps
// the cells it was built with (and what the user typed into them) while its record stays in
// the list, so its builder sees the index of that first build.
template <class T>
class FormTable : public FormTableView {
public:
    struct Config {
        QList<TableColumn> columns;
        BtnCtrl btnCtrl;
        FormRows<T> rows;
        // The cells of one row, one per column at most (empty read-only cells fill the rest).
        std::function<QList<QWidget*>(QWidget* parent, const std::shared_ptr<T>& record, int index)>
            rowBuilder;
        Options options;
        std::function<void(const std::shared_ptr<T>&, int)> onAdd;
        std::function<void(const std::shared_ptr<T>&, int)> onRemove;
        std::function<void(const std::shared_ptr<T>&)> afterAdd;
    };

    explicit FormTable(Config config, QWidget* parent = nullptr)
        : FormTableView(config.columns, config.btnCtrl, config.options, parent), _config(std::move(config)) {
        if (!_config.rows)
            _config.rows = std::make_shared<QList<std::shared_ptr<T>>>();
        refresh();
    }

    // The form rebuilt the table: the list given now is the one shown and edited.
    void setRows(FormRows<T> rows) {
        _config.rows = rows ? std::move(rows) : std::make_shared<QList<std::shared_ptr<T>>>();
        refresh();
    }
    const FormRows<T>& rows() const { return _config.rows; }

protected:
    int rowCount() const override { return static_cast<int>(_config.rows->size()); }
    std::shared_ptr<const void> rowRecord(int index) const override { return _config.rows->at(index); }
    QList<QWidget*> buildRow(int index, QWidget* parent) override {
        return _config.rowBuilder ? _config.rowBuilder(parent, _config.rows->at(index), index)
                                  : QList<QWidget*>();
    }
    void onAddPressed(int index) override {
        const std::shared_ptr<T> record = _config.rows->at(index);
        if (_config.onAdd) {
            _config.onAdd(record, index);
            return;
        }
        if constexpr (CopyableVo<T>) {
            auto copy = std::make_shared<T>(record->copy());
            _config.rows->insert(index + 1, copy);
            if (_config.afterAdd)
                _config.afterAdd(copy);
            refresh();
        }
    }
    void onRemovePressed(int index) override {
        const std::shared_ptr<T> record = _config.rows->at(index);
        if (_config.onRemove) {
            _config.onRemove(record, index);
            return;
        }
        if (_config.rows->size() < 2) {
            formTableWarnLastRow();
            return;
        }
        _config.rows->removeAt(index);
        refresh();
    }

private:
    Config _config;
};
