#include "components/desktop/customer_receivable/customer_receivable_bill_table.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/desktop/common/clickable_frame.h"
#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"

#include "utils/decimal.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

struct CustomerReceivableBillColumn {
    const char* label;
    int width;  // 0: the product column
    bool numeric;
};

const CustomerReceivableBillColumn billTableColumns[] = {
    {"应收日期", 110, false}, {"应收单号", 170, false}, {"产品概览", 0, false},  {"发货记录数", 90, true},
    {"发货净额", 120, true},  {"建单优惠", 120, true},  {"实际应收", 120, true}, {"已收", 120, true},
    {"预收抵扣", 120, true},  {"未收", 120, true},      {"状态", 120, false},
};

QString billTableDash(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}

}  // namespace

CustomerReceivableBillTable::CustomerReceivableBillTable(CustomerReceivableBillTableConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("customerReceivableBillTable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("customerReceivableBillTableScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(_scroll);
    rebuild();
}

CustomerReceivableBillTable::~CustomerReceivableBillTable() = default;

void CustomerReceivableBillTable::setConfig(CustomerReceivableBillTableConfig config) {
    // Keep the reader's place: a redraw after a tick must not jump back to the top.
    QScrollArea* list = _content ? _content->findChild<QScrollArea*>(QStringLiteral("customer-receivable-bill-list"))
                                 : nullptr;
    const int vertical = list ? list->verticalScrollBar()->value() : 0;
    const int horizontal = _scroll->horizontalScrollBar()->value();
    _config = std::move(config);
    rebuild();
    if (auto* fresh = _content->findChild<QScrollArea*>(QStringLiteral("customer-receivable-bill-list")))
        fresh->verticalScrollBar()->setValue(vertical);
    _scroll->horizontalScrollBar()->setValue(horizontal);
}

QStringList CustomerReceivableBillTable::rowTexts(int row) const {
    QStringList texts;
    if (row < 0 || row >= _rows.size())
        return texts;
    for (const QLabel* cell :
         _rows[row]->findChildren<QLabel*>(QStringLiteral("customerFinanceCell"), Qt::FindDirectChildrenOnly))
        texts << cell->text();
    return texts;
}

void CustomerReceivableBillTable::tapRow(int row) {
    if (_config.onTap && row >= 0 && row < int(_config.bills.size()))
        _config.onTap(_config.bills[size_t(row)]);
}

void CustomerReceivableBillTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void CustomerReceivableBillTable::applyWidth() {
    if (!_content)
        return;
    const CustomerReceivableBillTableLayout layout =
        customerReceivableBillTableLayout(_config.mode, _scroll->viewport()->width());
    for (QWidget* cell : _productCells)
        cell->setFixedWidth(layout.productWidth);
    _content->setMinimumWidth(_config.bills.empty() ? 0 : layout.tableWidth);
}

void CustomerReceivableBillTable::setSelection(QStringList selectedIds,
                                               std::vector<CustomerReceiptApplicationVo> applications) {
    _config.selectedIds = std::move(selectedIds);
    _config.applications = std::move(applications);
    showSelection();
}

void CustomerReceivableBillTable::showSelection() {
    const QSet<QString> selected(_config.selectedIds.cbegin(), _config.selectedIds.cend());
    QHash<QString, const CustomerReceiptApplicationVo*> applications;
    for (const CustomerReceiptApplicationVo& a : _config.applications) {
        if (a.receivableId)
            applications.insert(*a.receivableId, &a);
    }
    for (const ReceiveCells& row : std::as_const(_receiveCells)) {
        const bool ticked = !row.id.isEmpty() && selected.contains(row.id);
        QString processed;
        if (!row.visible)
            processed = QStringLiteral("***");
        else if (!ticked)
            processed = customerFinanceMoneyText(Decimal());
        else if (const CustomerReceiptApplicationVo* a = applications.value(row.id))
            processed = customerFinanceMoneyText(a->processedAmount());
        else
            processed = QStringLiteral("***");
        // Only what changed is touched: a style sheet costs a re-polish of the cell.
        if (row.box->isChecked() != ticked) {
            const QSignalBlocker block(row.box);
            row.box->setChecked(ticked);
        }
        if (row.processed->text() != processed)
            row.processed->setText(processed);
        const QString style =
            ticked ? QStringLiteral("font-weight: 600; color: #1677ff;") : QStringLiteral("color: #8a8f99;");
        if (row.processed->styleSheet() != style)
            row.processed->setStyleSheet(style);
    }
}

void CustomerReceivableBillTable::rebuild() {
    _rows.clear();
    _productCells.clear();
    _receiveCells.clear();
    if (QWidget* old = _scroll->takeWidget())
        old->deleteLater();
    auto* content = new QWidget();
    _content = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (_config.bills.empty()) {
        auto* empty = new QLabel(_config.emptyText.isEmpty() ? QStringLiteral("暂无应收单") : _config.emptyText, content);
        empty->setObjectName(QStringLiteral("customerReceivableBillTableEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
        _scroll->setWidget(content);
        return;
    }
    const bool receive = _config.mode == CustomerReceivableBillTableMode::receive;

    auto* header = new QWidget(content);
    header->setObjectName(QStringLiteral("customerReceivableBillHeader"));
    header->setFixedHeight(44);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#customerReceivableBillHeader { background: #f5f7fa; } QLabel { font-weight: 600; }"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    if (receive)
        headerRow->addWidget(buildCustomerFinanceFixedCell(QStringLiteral("勾选"), 58, false, header));
    for (const CustomerReceivableBillColumn& c : billTableColumns) {
        QLabel* cell = buildCustomerFinanceFixedCell(QString::fromUtf8(c.label), c.width, c.numeric, header);
        if (c.width == 0)
            _productCells << cell;
        headerRow->addWidget(cell);
    }
    if (receive)
        headerRow->addWidget(buildCustomerFinanceFixedCell(QStringLiteral("本次处理"), 122, true, header));
    headerRow->addStretch(1);
    column->addWidget(header);

    auto* list = new QScrollArea(content);
    list->setObjectName(QStringLiteral("customer-receivable-bill-list"));
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(list);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);

    for (size_t index = 0; index < _config.bills.size(); ++index) {
        const CustomerReceivableBillVo& bill = _config.bills[index];
        const bool visible = customerReceivableBillAmountVisible(bill);
        const QString id = bill.id.value_or(QString());
        QFrame* row = nullptr;
        if (_config.onTap) {
            const std::function<void(const CustomerReceivableBillVo&)> tap = _config.onTap;
            row = new ClickableFrame([tap, bill] { tap(bill); }, rows);
        } else {
            row = new QFrame(rows);
        }
        row->setObjectName(QStringLiteral("customerReceivableBillRow"));
        row->setFixedHeight(52);
        row->setAttribute(Qt::WA_StyledBackground);
        const bool highlighted = _config.highlightedId && !id.isEmpty() && *_config.highlightedId == id;
        if (highlighted)
            row->setStyleSheet(QStringLiteral("#customerReceivableBillRow { background: #e6f4ff; }"));
        else if (index % 2 == 1)
            row->setStyleSheet(QStringLiteral("#customerReceivableBillRow { background: #fafbfc; }"));
        auto* cells = new QHBoxLayout(row);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(0);
        ReceiveCells shown{id, visible, nullptr, nullptr};
        if (receive) {
            auto* holder = new QWidget(row);
            holder->setFixedWidth(58);
            auto* holderLayout = new QHBoxLayout(holder);
            holderLayout->setContentsMargins(8, 0, 8, 0);
            auto* box = new QCheckBox(holder);
            box->setObjectName(QStringLiteral("receipt-bill-checkbox-") + id);
            shown.box = box;
            box->setEnabled(!id.isEmpty() && _config.onSelectionChanged && visible);
            const auto changed = _config.onSelectionChanged;
            connect(box, &QCheckBox::toggled, box, [changed, id](bool on) {
                if (changed)
                    changed(id, on);
            });
            holderLayout->addWidget(box);
            cells->addWidget(holder);
        }
        const auto money = [visible](const std::optional<Decimal>& amount) {
            return visible ? customerFinanceMoneyText(amount) : QStringLiteral("***");
        };
        const QString texts[] = {
            billTableDash(bill.receivableDate),
            billTableDash(bill.code),
            customerReceivableProductOverview(
                bill, [](const QString& item) { return customerFinanceLocalName(QStringLiteral("item"), item); }),
            QString::number(bill.lineCount.value_or(0)),
            money(bill.flowAmount),
            money(bill.billDiscountAmount),
            money(bill.receivableAmount),
            money(bill.receivedAmount),
            money(bill.advanceOffsetAmount),
            money(bill.unpaidAmount),
            customerFinanceDictionaryText(_config.dictionaries, QStringLiteral("biz_customer_receivable_sts"), bill.sts),
        };
        for (size_t c = 0; c < std::size(billTableColumns); ++c) {
            QLabel* cell = buildCustomerFinanceFixedCell(texts[c], billTableColumns[c].width, billTableColumns[c].numeric, row);
            if (billTableColumns[c].width == 0)
                _productCells << cell;
            if (c == 9)
                cell->setStyleSheet(QStringLiteral("font-weight: 600; color: #d48806;"));
            cells->addWidget(cell);
        }
        if (receive) {
            shown.processed = buildCustomerFinanceFixedCell(QString(), 122, true, row);
            cells->addWidget(shown.processed);
            _receiveCells << shown;
        }
        cells->addStretch(1);
        rowsLayout->addWidget(row);
        _rows << row;
    }
    rowsLayout->addStretch(1);
    showSelection();
    list->setWidget(rows);
    column->addWidget(list, 1);
    _scroll->setWidget(content);
    applyWidth();
}
