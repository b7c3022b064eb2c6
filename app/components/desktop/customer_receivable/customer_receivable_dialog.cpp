#include "components/desktop/customer_receivable/customer_receivable_dialog.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/common/customer_receivable/receivable_draft_controller.h"
#include "components/desktop/common/workspace_business_window.h"
#include "dao/customer_receivable_dao.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

std::optional<QDate> customerReceivableDialogDate(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QDate date = QDate::fromString(text->trimmed(), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QWidget* customerReceivableDialogRow(const QString& label, QWidget* field, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, row));
    layout->addWidget(field, 1);
    return row;
}

}  // namespace

CustomerReceivableDialog::CustomerReceivableDialog(QString customerId, std::optional<QString> startDate,
                                                   std::optional<QString> endDate,
                                                   std::shared_ptr<const CustomerReceivableDao> dao,
                                                   AppClock& clock, QWidget* parent)
    : QWidget(parent)
    , _customerId(std::move(customerId))
    , _start(customerReceivableDialogDate(startDate))
    , _end(customerReceivableDialogDate(endDate))
    , _dao(std::move(dao))
    , _clock(clock) {
    setObjectName(QStringLiteral("customerReceivableDialog"));
    setMinimumSize(820, 520);
    const QDateTime now = _clock.now();
    _draft = std::make_unique<ReceivableDraftController>(_customerId);
    _draft->receivableDate = customerFinanceDateText(now.date());
    _draft->code = customerReceivableDefaultCode(now);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("创建应收"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    layout->addWidget(title);

    auto* fields = new QHBoxLayout();
    _code = new QLineEdit(_draft->code.value_or(QString()), this);
    _code->setObjectName(QStringLiteral("receivableDialogCode"));
    _memo = new QLineEdit(this);
    _memo->setObjectName(QStringLiteral("receivableDialogMemo"));
    fields->addWidget(customerReceivableDialogRow(QStringLiteral("应收单号"), _code, this));
    fields->addWidget(customerReceivableDialogRow(QStringLiteral("备注"), _memo, this));
    layout->addLayout(fields);

    auto* range = new QHBoxLayout();
    const auto dateText = [](const std::optional<QDate>& d) {
        return d ? customerFinanceDateText(*d) : QStringLiteral("不限");
    };
    range->addWidget(
        new QLabel(QStringLiteral("业务日期：%1 至 %2").arg(dateText(_start), dateText(_end)), this));
    range->addStretch(1);
    _reload = new QPushButton(QStringLiteral("重新加载"), this);
    _reload->setObjectName(QStringLiteral("receivableDialogReload"));
    connect(_reload, &QPushButton::clicked, this, [this] { startDetached(loadSourceLines()); });
    range->addWidget(_reload);
    layout->addLayout(range);

    _state = new QLabel(this);
    _state->setObjectName(QStringLiteral("receivableDialogState"));
    layout->addWidget(_state);
    _table = new QTableWidget(this);
    _table->setObjectName(QStringLiteral("receivableDialogLines"));
    _table->setColumnCount(5);
    _table->setHorizontalHeaderLabels({QString(), QStringLiteral("日期"), QStringLiteral("类型"),
                                       QStringLiteral("数量"), QStringLiteral("金额")});
    _table->verticalHeader()->hide();
    _table->horizontalHeader()->setStretchLastSection(true);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0)
            setLineSelected(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
    });
    layout->addWidget(_table, 1);

    auto* amounts = new QHBoxLayout();
    _totals = new QLabel(this);
    _totals->setObjectName(QStringLiteral("receivableDialogTotals"));
    amounts->addWidget(_totals, 1);
    _amount = new QLineEdit(this);
    _amount->setObjectName(QStringLiteral("receivableDialogAmount"));
    connect(_amount, &QLineEdit::editingFinished, this, [this] { setAmountText(_amount->text()); });
    amounts->addWidget(customerReceivableDialogRow(QStringLiteral("实际应收"), _amount, this));
    layout->addLayout(amounts);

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
    _save->setObjectName(QStringLiteral("receivableDialogSave"));
    connect(_save, &QPushButton::clicked, this, [this] { startDetached(save()); });
    buttons->addWidget(_save);
    layout->addLayout(buttons);

    refresh();
    startDetached(loadSourceLines());
}

CustomerReceivableDialog::~CustomerReceivableDialog() = default;

bool CustomerReceivableDialog::hasAmountPermission() const {
    const auto& lines = _draft->lines();
    return std::all_of(lines.begin(), lines.end(),
                       [](const auto& line) { return line.sourceAmount.has_value(); });
}

QCoro::Task<> CustomerReceivableDialog::loadSourceLines() {
    const int request = ++_loadRequest;
    _loading = true;
    _loadFailed = false;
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
    refresh();
}

void CustomerReceivableDialog::setLineSelected(const QString& allocationId, bool selected) {
    if (_draft->isSelected(allocationId) != selected)
        _draft->toggleLine(allocationId);
    refresh();
}

void CustomerReceivableDialog::setAmountText(const QString& text) {
    try {
        _draft->setReceivableAmount(Decimal::parse(text.trimmed()));
    } catch (...) {
        // An unreadable amount keeps the previous one; the box shows it again.
    }
    refresh();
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
    _saving = true;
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
    _saving = false;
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

void CustomerReceivableDialog::refresh() {
    _state->setText(_loading      ? QStringLiteral("正在加载可创建应收的发货/退货记录…")
                    : _loadFailed ? QStringLiteral("记录加载失败，请重试")
                                  : QString());
    _state->setVisible(_loading || _loadFailed);
    _reload->setEnabled(!_loading && !_saving);
    {
        const QSignalBlocker block(_table);
        const auto& lines = _draft->lines();
        _table->setRowCount(int(lines.size()));
        for (int row = 0; row < int(lines.size()); ++row) {
            const CustomerReceivableSourceLineVo& line = lines[size_t(row)];
            const QString id = line.allocationId.value_or(QString());
            auto* check = new QTableWidgetItem();
            check->setData(Qt::UserRole, id);
            const bool selectable = ReceivableDraftController::isLineSelectable(line);
            check->setFlags(selectable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
            check->setCheckState(_draft->isSelected(id) ? Qt::Checked : Qt::Unchecked);
            _table->setItem(row, 0, check);
            _table->setItem(row, 1, new QTableWidgetItem(line.filledDate.value_or(QString()).left(10)));
            const bool isReturn =
                CustomerReceivableCalculator::returnAmountFor(line.allocType, Decimal(1)).signum() != 0;
            _table->setItem(row, 2,
                            new QTableWidgetItem(isReturn ? QStringLiteral("退货") : QStringLiteral("发货")));
            _table->setItem(row, 3, new QTableWidgetItem(line.amount ? line.amount->toString() : QString()));
            _table->setItem(row, 4, new QTableWidgetItem(customerFinanceMoneyText(line.sourceAmount)));
        }
    }
    const bool visible = hasAmountPermission();
    _totals->setText(visible ? QStringLiteral("发货 %1　退货 %2　净额 %3　优惠 %4")
                                   .arg(customerFinanceMoneyText(_draft->sendAmount()),
                                        customerFinanceMoneyText(_draft->returnAmount()),
                                        customerFinanceMoneyText(_draft->flowAmount()),
                                        customerFinanceMoneyText(_draft->billDiscountAmount()))
                             : QStringLiteral("***"));
    if (!_amount->hasFocus())
        _amount->setText(visible ? _draft->receivableAmount().toString() : QStringLiteral("***"));
    _amount->setEnabled(visible && !_saving);
    _cancel->setEnabled(!_saving);
    _save->setEnabled(!_saving && !_loading && !_loadFailed && visible &&
                      !_draft->selectedAllocationIds().isEmpty());
}
