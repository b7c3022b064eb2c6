#include "components/desktop/customer_receivable/customer_receivable_summary_bar.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "utils/app_text_styles.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

using CustomerReceivableSummaryBarField =
    std::function<std::optional<Decimal>(const CustomerReceivableSummaryVo&)>;

struct CustomerReceivableSummaryBarFigure {
    const char* caption;
    CustomerReceivableSummaryBarField field;
    bool emphasised;
};

const std::vector<CustomerReceivableSummaryBarFigure>& customerReceivableSummaryBarFigures() {
    static const std::vector<CustomerReceivableSummaryBarFigure> figures{
        {"发货金额", [](const CustomerReceivableSummaryVo& s) { return s.sendAmount; }, false},
        {"退货金额", [](const CustomerReceivableSummaryVo& s) { return s.returnAmount; }, false},
        {"待建应收", [](const CustomerReceivableSummaryVo& s) { return s.pendingReceivableAmount; }, false},
        {"应收金额", [](const CustomerReceivableSummaryVo& s) { return s.receivableAmount; }, false},
        {"优惠金额", [](const CustomerReceivableSummaryVo& s) { return s.discountAmount; }, false},
        {"已收金额", [](const CustomerReceivableSummaryVo& s) { return s.receivedAmount; }, false},
        {"未收金额", [](const CustomerReceivableSummaryVo& s) { return s.unpaidAmount; }, true},
        {"预收余额", [](const CustomerReceivableSummaryVo& s) { return s.advanceBalanceAmount; }, false}};
    return figures;
}

}  // namespace

CustomerReceivableSummaryBar::CustomerReceivableSummaryBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customerReceivableSummaryBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#customerReceivableSummaryBar { background: #FFF7F9FC; border: 1px solid "
                       "#FFE3E8EF; border-radius: 6px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("当前客户余额概览"), this);
    title->setFont(AppTextStyles::bodyStrong().font);
    layout->addWidget(title);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    int column = 0;
    for (const CustomerReceivableSummaryBarFigure& figure : customerReceivableSummaryBarFigures()) {
        auto* caption = new QLabel(QString::fromUtf8(figure.caption), this);
        caption->setStyleSheet(QStringLiteral("color: #FF6B7785; font-size: 12px;"));
        auto* value = new QLabel(QStringLiteral("***"), this);
        value->setObjectName(QStringLiteral("customerReceivableSummaryFigure"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setStyleSheet(figure.emphasised
                                 ? QStringLiteral("color: #FFD13438; font-size: 16px; font-weight: 600;")
                                 : QStringLiteral("font-size: 16px; font-weight: 600;"));
        grid->addWidget(caption, 0, column);
        grid->addWidget(value, 1, column);
        grid->setColumnStretch(column, 1);
        _figures.insert(caption->text(), value);
        ++column;
    }
    layout->addLayout(grid);
}

void CustomerReceivableSummaryBar::setSummaries(const std::vector<CustomerReceivableSummaryVo>& summaries,
                                                bool visible) {
    const bool amountsVisible =
        visible && std::all_of(summaries.begin(), summaries.end(), customerReceivableSummaryAmountsVisible);
    for (const CustomerReceivableSummaryBarFigure& figure : customerReceivableSummaryBarFigures()) {
        const std::optional<Decimal> total = customerReceivableSummaryTotal(summaries, figure.field);
        _figures.value(QString::fromUtf8(figure.caption))
            ->setText(customerReceivableTableAmount(total, amountsVisible));
    }
}

QString CustomerReceivableSummaryBar::figureText(const QString& caption) const {
    const QLabel* label = _figures.value(caption);
    return label ? label->text() : QString();
}
