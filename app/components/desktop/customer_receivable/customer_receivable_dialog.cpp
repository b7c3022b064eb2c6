#include "components/desktop/customer_receivable/customer_receivable_dialog.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/common/customer_receivable/receivable_draft_controller.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"
#include "dao/customer_receivable_dao.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

std::optional<QDate> customerReceivableDialogDate(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QDate date = QDate::fromString(text->trimmed(), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QWidget* receivableDialogFigure(const QString& label, QLabel* value, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, box);
    caption->setStyleSheet(QStringLiteral("color: #6b7785;"));
    layout->addWidget(caption);
    value->setParent(box);
    layout->addWidget(value);
    return box;
}

struct ReceivableDialogColumn {
    const char* label;
    int width;  // 0: the product column
    bool numeric;
};

const ReceivableDialogColumn receivableDialogColumns[] = {
    {"日期", 112, false}, {"发货/退货编号", 210, false}, {"订单号", 180, false}, {"产品名称", 0, false},
    {"类型", 100, false}, {"结算状态", 100, false},     {"数量", 140, true},    {"单价", 180, true},
    {"金额", 214, true},
};
constexpr int receivableDialogBaseWidth = 1740;
constexpr int receivableDialogProductWidth = 440;

QString receivableDialogDash(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}

}  // namespace

CustomerReceivableDialog::CustomerReceivableDialog(QString customerId, std::optional<QString> startDate,
                                                   std::optional<QString> endDate,
                                                   std::shared_ptr<const CustomerReceivableDao> dao, AppClock& clock,
                                                   QWidget* parent, DictionaryBLoC* dictionaries)
    : QWidget(parent)
    , _customerId(std::move(customerId))
    , _start(customerReceivableDialogDate(startDate))
    , _end(customerReceivableDialogDate(endDate))
    , _dao(std::move(dao))
    , _clock(clock)
    , _dictionaries(dictionaries) {
    setObjectName(QStringLiteral("customerReceivableDialog"));
    setMaximumSize(1740, 930);
    const QDateTime now = _clock.now();
    _draft = std::make_unique<ReceivableDraftController>(_customerId);
    _draft->receivableDate = customerFinanceDateText(now.date());
    _draft->code = customerReceivableDefaultCode(now);
    QPointer<CustomerReceivableDialog> self(this);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("创建应收单"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    layout->addWidget(title);

    // Header box: customer, date, number, memo; then the movement range.
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("receivableDialogHeader"));
    header->setFrameShape(QFrame::StyledPanel);
    auto* headerLayout = new QVBoxLayout(header);
    auto* fields = new QHBoxLayout();
    fields->setSpacing(16);
    fields->setAlignment(Qt::AlignTop);
    auto* customer = new ShowCustomer(_customerId.trimmed(), {}, header);
    fields->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("客户"), buildCustomerFinanceReadOnlyBox(customer, QStringLiteral("#c9ced6"), header), header),
                      1);
    VMDatePicker2Config date;
    date.value = _draft->receivableDate.value_or(QString());
    date.isRequired = true;
    date.onChanged = [self](const std::optional<QString>& picked) {
        if (self)
            self->_draft->receivableDate = picked;
    };
    auto* datePicker = new VMDatePicker(toDatePickerConfig(date), _clock, header);
    datePicker->setObjectName(QStringLiteral("receivableDialogDate"));
    fields->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("应收日期"), datePicker, header), 1);
    _code = new QLineEdit(_draft->code.value_or(QString()), header);
    _code->setObjectName(QStringLiteral("receivableDialogCode"));
    fields->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("应收单号"), _code, header), 1);
    _memo = new QLineEdit(header);
    _memo->setObjectName(QStringLiteral("receivableDialogMemo"));
    fields->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("备注"), _memo, header), 2);
    headerLayout->addLayout(fields);

    auto* range = new QHBoxLayout();
    range->addWidget(new QLabel(QStringLiteral("发货日期"), header));
    const std::pair<QString, CustomerReceivableQuickRange> quick[] = {
        {QStringLiteral("仅今天"), CustomerReceivableQuickRange::today},
        {QStringLiteral("上月"), CustomerReceivableQuickRange::lastMonth},
        {QStringLiteral("本月"), CustomerReceivableQuickRange::thisMonth},
    };
    const QString quickNames[] = {QStringLiteral("receivableRangeToday"), QStringLiteral("receivableRangeLastMonth"),
                                  QStringLiteral("receivableRangeThisMonth")};
    for (size_t i = 0; i < std::size(quick); ++i) {
        auto* button = new QPushButton(quick[i].first, header);
        button->setObjectName(quickNames[i]);
        const CustomerReceivableQuickRange kind = quick[i].second;
        connect(button, &QPushButton::clicked, this, [self, kind] {
            if (self)
                startDetached(self->applyQuickRange(kind));
        });
        range->addWidget(button);
    }
    VMDatePicker2Config picked;
    picked.isSingle = false;
    picked.value = _start ? customerFinanceDateText(*_start) : QString();
    picked.endValue = _end ? customerFinanceDateText(*_end) : QString();
    picked.onRangeChanged = [self](const std::optional<QStringList>& dates) {
        if (self)
            startDetached(self->applyPickedRange(dates));
    };
    _rangePicker = new VMDatePicker(toDatePickerConfig(picked), _clock, header);
    _rangePicker->setObjectName(QStringLiteral("receivableDialogRange"));
    _rangePicker->setFixedWidth(280);
    range->addWidget(_rangePicker);
    _reload = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("刷新"), header);
    _reload->setObjectName(QStringLiteral("receivableDialogReload"));
    connect(_reload, &QPushButton::clicked, this, [self] {
        if (self)
            startDetached(self->loadSourceLines());
    });
    range->addWidget(_reload);
    range->addStretch(1);
    _selection = new QLabel(header);
    _selection->setObjectName(QStringLiteral("receivableDialogSelection"));
    _selection->setStyleSheet(QStringLiteral("color: #6b7785;"));
    range->addWidget(_selection);
    headerLayout->addLayout(range);
    layout->addWidget(header);

    _banner = new QLabel(QStringLiteral("当前账号没有金额查看权限，金额以 *** 显示，不能创建应收单。"), this);
    _banner->setObjectName(QStringLiteral("receivable-amount-permission-warning"));
    _banner->setStyleSheet(QStringLiteral("color: #ad6800; background: #fffbe6; border: 1px solid #ffe58f; padding: 8px;"));
    layout->addWidget(_banner);

    // The line table: a header over the body, scrolling sideways as one.
    _tableScroll = new QScrollArea(this);
    _tableScroll->setObjectName(QStringLiteral("receivableDialogTable"));
    _tableScroll->setWidgetResizable(true);
    _tableScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _tableScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _tableContent = new QWidget();
    auto* tableLayout = new QVBoxLayout(_tableContent);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    auto* tableHeader = new QWidget(_tableContent);
    tableHeader->setObjectName(QStringLiteral("receivableDialogTableHeader"));
    tableHeader->setFixedHeight(40);
    tableHeader->setAttribute(Qt::WA_StyledBackground);
    tableHeader->setStyleSheet(
        QStringLiteral("#receivableDialogTableHeader { background: #f5f7fa; } QLabel { font-weight: 600; }"));
    auto* headerRow = new QHBoxLayout(tableHeader);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    auto* selectAllHolder = new QWidget(tableHeader);
    selectAllHolder->setFixedWidth(64);
    auto* selectAllLayout = new QHBoxLayout(selectAllHolder);
    selectAllLayout->setContentsMargins(12, 0, 0, 0);
    _selectAll = new QCheckBox(selectAllHolder);
    _selectAll->setObjectName(QStringLiteral("receivableSelectAll"));
    connect(_selectAll, &QCheckBox::clicked, this, [self](bool on) {
        if (self)
            self->setAllSelected(on);
    });
    selectAllLayout->addWidget(_selectAll);
    headerRow->addWidget(selectAllHolder);
    _productHeader = nullptr;
    for (const ReceivableDialogColumn& c : receivableDialogColumns) {
        QLabel* cell = buildCustomerFinanceFixedCell(QString::fromUtf8(c.label), c.width, c.numeric, tableHeader);
        if (c.width == 0)
            _productHeader = cell;
        headerRow->addWidget(cell);
    }
    headerRow->addStretch(1);
    tableLayout->addWidget(tableHeader);
    _bodyHolder = new QVBoxLayout();
    _bodyHolder->setContentsMargins(0, 0, 0, 0);
    tableLayout->addLayout(_bodyHolder, 1);
    _tableScroll->setWidget(_tableContent);
    layout->addWidget(_tableScroll, 1);

    // Totals.
    auto* totals = new QFrame(this);
    totals->setObjectName(QStringLiteral("receivableDialogTotals"));
    totals->setFrameShape(QFrame::StyledPanel);
    auto* totalsRow = new QHBoxLayout(totals);
    totalsRow->setSpacing(24);
    _sendTotal = new QLabel(totals);
    _sendTotal->setObjectName(QStringLiteral("receivableSendTotal"));
    _returnTotal = new QLabel(totals);
    _returnTotal->setObjectName(QStringLiteral("receivableReturnTotal"));
    _flowTotal = new QLabel(totals);
    _flowTotal->setObjectName(QStringLiteral("receivableFlowTotal"));
    totalsRow->addWidget(receivableDialogFigure(QStringLiteral("发货金额"), _sendTotal, totals));
    totalsRow->addWidget(receivableDialogFigure(QStringLiteral("退货金额"), _returnTotal, totals));
    totalsRow->addWidget(receivableDialogFigure(QStringLiteral("发货净额"), _flowTotal, totals));
    DecimalBoxConfig amount;
    amount.min = Decimal();
    amount.precision = 4;
    amount.spinButtonPlacement = SpinButtonPlacement::none;
    amount.onChanged = [self](const std::optional<Decimal>& value) {
        if (self && self->hasAmountPermission() && !self->_saving) {
            self->_draft->setReceivableAmount(value.value_or(Decimal()));
            self->refresh();
        }
    };
    _amount = new DecimalBox(amount, totals);
    _amount->setObjectName(QStringLiteral("receivableDialogAmount"));
    _amount->setFixedWidth(260);
    totalsRow->addWidget(buildCustomerFinanceLabeledField(QStringLiteral("本单实际应收"), _amount, totals, true));
    _discountTotal = new QLabel(totals);
    _discountTotal->setObjectName(QStringLiteral("receivableDiscountTotal"));
    _discountTotal->setStyleSheet(QStringLiteral("color: #d48806; font-size: 18px; font-weight: 600;"));
    totalsRow->addWidget(receivableDialogFigure(QStringLiteral("优惠/抹零"), _discountTotal, totals));
    totalsRow->addStretch(1);
    layout->addWidget(totals);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("receivableDialogCancel"));
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (!_saving)
            completeWorkspaceControl(this);
    });
    buttons->addWidget(_cancel);
    _save = new QPushButton(QStringLiteral("保存"), this);
    _save->setObjectName(QStringLiteral("receivable-save-button"));
    _save->setDefault(true);
    connect(_save, &QPushButton::clicked, this, [this] { startDetached(save()); });
    buttons->addWidget(_save);
    layout->addLayout(buttons);

    rebuildLines();
    refresh();
    startDetached(loadSourceLines());
}

CustomerReceivableDialog::~CustomerReceivableDialog() = default;

bool CustomerReceivableDialog::hasAmountPermission() const {
    const auto& lines = _draft->lines();
    return std::all_of(lines.begin(), lines.end(), [](const auto& line) { return line.sourceAmount.has_value(); });
}

QString CustomerReceivableDialog::selectionText() const {
    return QStringLiteral("按日期倒序分组 · 已选 %1 条").arg(_draft->selectedAllocationIds().size());
}

QCheckBox* CustomerReceivableDialog::lineCheckBox(const QString& allocationId) const {
    return _lines ? _lines->findChild<QCheckBox*>(QStringLiteral("receivable-source-select-") + allocationId) : nullptr;
}

QPushButton* CustomerReceivableDialog::dayButton(const QString& date) const {
    return _lines ? _lines->findChild<QPushButton*>(QStringLiteral("receivableDayButton-") + date) : nullptr;
}

QCoro::Task<> CustomerReceivableDialog::applyQuickRange(CustomerReceivableQuickRange kind) {
    const CustomerReceivableDateRange range = customerReceivableQuickRange(kind, _clock.now().date());
    _start = range.start;
    _end = range.end;
    QPointer<CustomerReceivableDialog> self(this);
    VMDatePicker2Config picked;
    picked.isSingle = false;
    picked.value = customerFinanceDateText(*_start);
    picked.endValue = customerFinanceDateText(*_end);
    picked.onRangeChanged = [self](const std::optional<QStringList>& dates) {
        if (self)
            startDetached(self->applyPickedRange(dates));
    };
    _rangePicker->setConfig(toDatePickerConfig(picked));
    co_await loadSourceLines();
}

QCoro::Task<> CustomerReceivableDialog::applyPickedRange(std::optional<QStringList> dates) {
    const std::optional<CustomerReceivableDateRange> range = customerReceivablePickedRange(dates, _clock.now().date());
    if (!range)
        co_return;
    if (!dates || dates->size() < 2) {
        co_await applyQuickRange(CustomerReceivableQuickRange::thisMonth);
        co_return;
    }
    _start = range->start;
    _end = range->end;
    co_await loadSourceLines();
}

QCoro::Task<> CustomerReceivableDialog::loadSourceLines() {
    const int request = ++_loadRequest;
    _loading = true;
    _loadFailed = false;
    rebuildLines();
    refresh();
    JsonObject parameters;
    if (!_customerId.trimmed().isEmpty())
        parameters.insert(QStringLiteral("simple#customerId"), _customerId.trimmed());
    if (_start)
        parameters.insert(QStringLiteral("date#filledDate#>="), customerFinanceDateText(*_start));
    if (_end)
        parameters.insert(QStringLiteral("date#filledDate#<="), customerFinanceDateText(*_end));
    QPointer<CustomerReceivableDialog> self(this);
    std::optional<std::vector<CustomerReceivableSourceLineVo>> lines;
    try {
        auto loading = _dao->loadSourceLines(std::move(parameters));
        lines = co_await std::move(loading);
    } catch (...) {
        debugPrint(QStringLiteral("读取发货/退货记录失败：") + describeError(std::current_exception()));
    }
    // A later load or a closed dialog: this answer changes nothing.
    if (!self || request != _loadRequest)
        co_return;
    if (lines)
        _draft->replaceLines(*lines);
    else
        _loadFailed = true;
    _loading = false;
    rebuildLines();
    refresh();
}

void CustomerReceivableDialog::setLineSelected(const QString& allocationId, bool selected) {
    if (_draft->isSelected(allocationId) != selected)
        _draft->toggleLine(allocationId);
    syncLineState(allocationId);
    refresh();
}

void CustomerReceivableDialog::setDaySelected(const QString& date, bool selected) {
    _draft->selectDate(date, selected);
    syncLineStates();
    refresh();
}

void CustomerReceivableDialog::setAllSelected(bool selected) {
    _draft->selectAll(selected);
    syncLineStates();
    refresh();
}

void CustomerReceivableDialog::setAmountText(const QString& text) {
    if (hasAmountPermission()) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            _draft->setReceivableAmount(Decimal());
        else if (const std::optional<Decimal> amount = Decimal::tryParse(trimmed))
            _draft->setReceivableAmount(*amount);
    }
    refresh();
}

void CustomerReceivableDialog::markSaving(bool saving) {
    _saving = saving;
    // The workspace refuses Esc and navigation while the bill is on its way.
    if (WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this))
        handle->setSaving(saving);
}

QCoro::Task<> CustomerReceivableDialog::save() {
    if (_saving || _loading || _loadFailed || !hasAmountPermission())
        co_return;
    if (!_draft->receivableDate || _draft->receivableDate->trimmed().isEmpty()) {
        InfoUtils::error(QStringLiteral("请选择应收日期"));
        co_return;
    }
    _draft->code = customerReceivableNormalizeCode(_code->text().trimmed(), _clock.now());
    const QString memo = _memo->text().trimmed();
    _draft->memo = memo.isEmpty() ? std::nullopt : std::optional(memo);
    const CustomerReceivableValidationResult result = _draft->validate();
    if (!result.valid) {
        InfoUtils::error(result.message);
        co_return;
    }
    markSaving(true);
    refresh();
    QPointer<CustomerReceivableDialog> self(this);
    bool saved = false;
    try {
        auto saving = _dao->saveReceivable(_draft->buildRequest().toJson());
        const CommonMessage reply = co_await std::move(saving);
        saved = reply.success;
    } catch (...) {
        // The reply's message was shown when it arrived.
        debugPrint(QStringLiteral("应收保存失败：") + describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    markSaving(false);
    refresh();
    if (saved) {
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    completeWorkspaceControl(self, true);
            },
            Qt::QueuedConnection);
    }
}

void CustomerReceivableDialog::rebuildLines() {
    const QScrollArea* previous = _lines ? _lines->findChild<QScrollArea*>() : nullptr;
    const int scrolled = previous ? previous->verticalScrollBar()->value() : 0;
    if (_lines) {
        _lines->hide();
        _lines->deleteLater();
    }
    auto* body = new QWidget(_tableContent);
    _lines = body;
    _lineBoxes.clear();
    _dayButtons.clear();
    _productCells.clear();
    _productCellWidth = -1;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<CustomerReceivableDialog> self(this);
    if (_loading) {
        auto* ring = new QProgressBar(body);
        ring->setRange(0, 0);
        ring->setTextVisible(false);
        ring->setFixedWidth(160);
        layout->addStretch(1);
        layout->addWidget(ring, 0, Qt::AlignHCenter);
        auto* text = new QLabel(QStringLiteral("正在加载可创建应收的发货/退货记录…"), body);
        text->setObjectName(QStringLiteral("receivable-source-loading"));
        layout->addWidget(text, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    } else if (_loadFailed) {
        layout->addStretch(1);
        auto* text = new QLabel(QStringLiteral("记录加载失败，请重试"), body);
        text->setObjectName(QStringLiteral("receivableDialogState"));
        layout->addWidget(text, 0, Qt::AlignHCenter);
        auto* again = new QPushButton(QStringLiteral("重新加载"), body);
        again->setObjectName(QStringLiteral("receivableDialogRetry"));
        connect(again, &QPushButton::clicked, this, [self] {
            if (self)
                startDetached(self->loadSourceLines());
        });
        layout->addWidget(again, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    } else if (_draft->lines().empty()) {
        auto* text = new QLabel(QStringLiteral("当前日期范围内暂无可创建应收的记录"), body);
        text->setObjectName(QStringLiteral("receivableDialogEmpty"));
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text, 1);
    } else {
        auto* list = new QScrollArea(body);
        list->setObjectName(QStringLiteral("receivableDialogLines"));
        list->setWidgetResizable(true);
        list->setFrameShape(QFrame::NoFrame);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* rows = new QWidget(list);
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(0);
        const auto typeText = [this](const QString& code) {
            const QString text = customerFinanceDictionaryText(_dictionaries, QStringLiteral("biz_alloc_type"), code);
            return text == code ? QString() : text;
        };
        int index = 0;
        for (const CustomerReceivableSourceEntry& entry : customerReceivableSourceEntries(*_draft)) {
            auto* row = new QFrame(rows);
            row->setAttribute(Qt::WA_StyledBackground);
            auto* cells = new QHBoxLayout(row);
            cells->setContentsMargins(0, 0, 0, 0);
            cells->setSpacing(0);
            if (entry.day) {
                row->setObjectName(QStringLiteral("receivableDayRow"));
                row->setFixedHeight(38);
                row->setStyleSheet(QStringLiteral("#receivableDayRow { background: #eef3fb; }"));
                auto* date = new QLabel(entry.date.isEmpty() ? QStringLiteral("日期未知") : entry.date, row);
                date->setStyleSheet(QStringLiteral("font-weight: 600;"));
                date->setContentsMargins(16, 0, 12, 0);
                cells->addWidget(date);
                cells->addWidget(new QLabel(QStringLiteral("%1 条").arg(entry.lineCount), row));
                auto* day = new QPushButton(entry.allSelected ? QStringLiteral("取消当天") : QStringLiteral("勾选当天"), row);
                day->setObjectName(QStringLiteral("receivableDayButton-") + entry.date);
                day->setFlat(true);
                day->setEnabled(entry.dayEnabled);
                const QString dayDate = entry.date;
                // The day's state when pressed decides: all ticked clears the day.
                connect(day, &QPushButton::clicked, this, [self, dayDate] {
                    if (!self)
                        return;
                    for (const CustomerReceivableSourceEntry& e : customerReceivableSourceEntries(*self->_draft)) {
                        if (e.day && e.date == dayDate) {
                            self->setDaySelected(dayDate, !e.allSelected);
                            return;
                        }
                    }
                });
                _dayButtons.insert(entry.date, day);
                cells->addWidget(day);
                cells->addStretch(1);
            } else {
                const CustomerReceivableSourceLineVo& line = _draft->lines()[size_t(entry.lineIndex)];
                const QString id = line.allocationId.value_or(QString());
                row->setObjectName(QStringLiteral("receivableLineRow"));
                row->setMinimumHeight(50);
                if (index % 2 == 1)
                    row->setStyleSheet(QStringLiteral("#receivableLineRow { background: #fafbfc; }"));
                auto* holder = new QWidget(row);
                holder->setFixedWidth(64);
                auto* holderLayout = new QHBoxLayout(holder);
                holderLayout->setContentsMargins(12, 0, 0, 0);
                auto* box = new QCheckBox(holder);
                box->setObjectName(QStringLiteral("receivable-source-select-") + id);
                box->setChecked(_draft->isSelected(id));
                box->setEnabled(!id.isEmpty() && ReceivableDraftController::isLineSelectable(line));
                _lineBoxes.insert(id, box);
                connect(box, &QCheckBox::clicked, this, [self, id](bool on) {
                    if (self)
                        self->setLineSelected(id, on);
                });
                holderLayout->addWidget(box);
                cells->addWidget(holder);
                const QString texts[] = {
                    receivableDialogDash(line.filledDate),
                    receivableDialogDash(line.serialNumber),
                    receivableDialogDash(line.orderCode),
                    customerFinanceLocalName(QStringLiteral("item"), line.belongItemId),
                    customerReceivableSourceTypeText(line.allocType, typeText),
                    customerReceivableSettlementText(line),
                    line.amount ? line.amount->toString() : QStringLiteral("-"),
                    line.singlePrice ? line.singlePrice->toString() : QStringLiteral("***"),
                    line.sourceAmount ? line.sourceAmount->toString() : QStringLiteral("***"),
                };
                for (size_t c = 0; c < std::size(receivableDialogColumns); ++c) {
                    const ReceivableDialogColumn& column = receivableDialogColumns[c];
                    QLabel* cell = buildCustomerFinanceFixedCell(texts[c], column.width, column.numeric, row);
                    if (column.width == 0) {
                        cell->setProperty("productCell", true);
                        cell->setFixedWidth(_productHeader ? _productHeader->width() : receivableDialogProductWidth);
                        _productCells << cell;
                    }
                    if (c == 5 && texts[c] == QStringLiteral("待定价"))
                        cell->setStyleSheet(QStringLiteral("color: #d48806;"));
                    cells->addWidget(cell);
                }
                cells->addStretch(1);
            }
            rowsLayout->addWidget(row);
            ++index;
        }
        rowsLayout->addStretch(1);
        list->setWidget(rows);
        list->verticalScrollBar()->setValue(scrolled);
        layout->addWidget(list, 1);
    }
    _bodyHolder->addWidget(body, 1);
}

void CustomerReceivableDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void CustomerReceivableDialog::syncLineStates() {
    for (auto it = _lineBoxes.cbegin(); it != _lineBoxes.cend(); ++it)
        it.value()->setChecked(_draft->isSelected(it.key()));
    for (const CustomerReceivableSourceEntry& entry : customerReceivableSourceEntries(*_draft)) {
        if (QPushButton* day = entry.day ? _dayButtons.value(entry.date) : nullptr)
            day->setText(entry.allSelected ? QStringLiteral("取消当天") : QStringLiteral("勾选当天"));
    }
}

void CustomerReceivableDialog::syncLineState(const QString& allocationId) {
    if (QCheckBox* box = _lineBoxes.value(allocationId))
        box->setChecked(_draft->isSelected(allocationId));
    std::optional<QString> date;
    for (const CustomerReceivableSourceLineVo& line : _draft->lines())
        if (line.allocationId == allocationId) {
            date = line.filledDate.value_or(QString());
            break;
        }
    QPushButton* day = date ? _dayButtons.value(*date) : nullptr;
    if (!day)
        return;
    // The day's button as the full pass words it: all its selectable lines ticked clears it.
    int selectable = 0;
    int selected = 0;
    for (const CustomerReceivableSourceLineVo& line : _draft->lines()) {
        if (line.filledDate.value_or(QString()) != *date || !ReceivableDraftController::isLineSelectable(line))
            continue;
        ++selectable;
        if (_draft->isSelected(*line.allocationId))
            ++selected;
    }
    day->setText(selectable > 0 && selected == selectable ? QStringLiteral("取消当天") : QStringLiteral("勾选当天"));
}

void CustomerReceivableDialog::refresh() {
    // The table is as wide as the dialog allows but at least 1740; the product column takes
    // the excess.
    const int available = _tableScroll->viewport()->width();
    const int width = std::max(receivableDialogBaseWidth, available);
    const int product = receivableDialogProductWidth + (width - receivableDialogBaseWidth);
    if (_productHeader)
        _productHeader->setFixedWidth(product);
    // Only a new width touches the cells: a tick must not walk every row.
    if (_lines && product != _productCellWidth) {
        for (QLabel* cell : std::as_const(_productCells))
            cell->setFixedWidth(product);
        _productCellWidth = product;
    }
    _tableContent->setMinimumWidth(width);

    const bool visible = hasAmountPermission();
    _banner->setVisible(!visible);
    _selection->setText(selectionText());
    const QStringList available_ = _draft->availableAllocationIds();
    {
        const QSignalBlocker block(_selectAll);
        _selectAll->setChecked(customerReceivableAllSelected(*_draft));
    }
    _selectAll->setEnabled(!available_.isEmpty() && !_saving);
    _reload->setEnabled(!_loading && !_saving);
    const auto money = [visible](const Decimal& amount) {
        return visible ? customerFinanceMoneyText(amount) : QStringLiteral("***");
    };
    _sendTotal->setText(money(_draft->sendAmount()));
    _returnTotal->setText(money(_draft->returnAmount()));
    _flowTotal->setText(money(_draft->flowAmount()));
    _discountTotal->setText(money(_draft->billDiscountAmount()));
    DecimalBoxConfig amount = _amount->config();
    amount.value = visible ? std::optional(_draft->receivableAmount()) : std::nullopt;
    amount.readOnly = !visible || _saving;
    _amount->setConfig(amount);
    _cancel->setEnabled(!_saving);
    _save->setEnabled(!_saving && !_loading && !_loadFailed && visible);
    _save->setText(_saving ? QStringLiteral("保存中…") : QStringLiteral("保存"));
}
