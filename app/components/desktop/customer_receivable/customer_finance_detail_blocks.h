#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The building blocks of the customer finance detail panels.

// The panel's header bar: title, a progress ring while busy, and the actions of the
// viewing and editing states. Every button is disabled while busy.
struct DetailPanelHeaderConfig {
    QString title;
    bool editing = false;
    bool busy = false;
    bool canEdit = false;
    bool canCancel = false;
    std::function<void()> onEdit;
    std::function<void()> onCancelEdit;
    std::function<void()> onSave;
    std::function<void()> onRequestCancel;
    std::function<void()> onPrint;  // no print button without it
};
QWidget* buildDetailPanelHeader(const DetailPanelHeaderConfig& config, QWidget* parent);

// A bold title, an optional action at its right and the content below, in a framed box.
QWidget* buildDetailSection(const QString& title, QWidget* content, QWidget* parent,
                            QWidget* action = nullptr);
// A small grey label over a value or an input.
QWidget* buildDetailField(const QString& label, QWidget* value, QWidget* parent);
// A small grey label over a figure 130 wide; an emphasised figure is bold and amber.
QWidget* buildDetailMeta(const QString& label, const QString& figure, bool emphasised, QWidget* parent);
// A read-only text in a framed box 32 high; "-" when empty.
QLabel* buildReadonlyDetailValue(const QString& text, QWidget* parent);
// The warning strip that confirms a cancellation: "返回" and "确认撤销", both off while busy.
QWidget* buildInlineCancelConfirmationStrip(const QString& text, bool busy, std::function<void()> onBack,
                                            std::function<void()> onConfirm, QWidget* parent);
// A message in red across the panel's width.
QLabel* buildInlineValidationMessage(const QString& text, QWidget* parent);

// A status badge or dictionary text framed like a read-only value, 32 high.
QWidget* buildDetailStatusValue(QWidget* child, QWidget* parent);

// One column of the small customer finance tables: a numeric column is right-aligned;
// without a fixed width the column takes its flex share of the row.
struct CustomerFinanceTableColumn {
    QString label;
    bool numeric = false;
    int flex = 1;
    int width = 0;  // 0: none
};

// A row of cells laid out by the columns, so that header and rows line up whatever the
// content: the header holds the labels (cut with an ellipsis), a row the given controls.
QWidget* buildCustomerFinanceTableHeader(const QList<CustomerFinanceTableColumn>& columns, int height,
                                         QWidget* parent);
QWidget* buildCustomerFinanceTableRow(const QList<CustomerFinanceTableColumn>& columns,
                                      const QList<QWidget*>& cells, int height, QWidget* parent);
// A one-line cell text, cut with an ellipsis (the full text as tooltip).
QLabel* buildCustomerFinanceCellText(const QString& text, QWidget* parent);
// A read-only table: the header over one row per entry, or the empty text in a framed box.
QWidget* buildCustomerFinanceTable(const QList<CustomerFinanceTableColumn>& columns,
                                   const QList<QStringList>& rows, const QString& emptyText,
                                   const QString& name, QWidget* parent);

class DictionaryBLoC;
// The dictionary's text of a value; the value itself while the dictionary lacks it, "-" for none.
QString customerFinanceDictionaryText(DictionaryBLoC* dictionaries, const QString& type,
                                      const std::optional<QString>& value);
// The name of a local master record ("item", "customer", "unit"); the id while unknown, "-"
// for none.
QString customerFinanceLocalName(const QString& kind, const std::optional<QString>& id);
