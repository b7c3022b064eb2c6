#include "components/desktop/product/tag/desktop_change_tag_quantity_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/product/tag/tag_screen_parts.h"
#include "model/biz/biz_tag_vo.h"

#include <QCoroSignal>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

DesktopChangeTagQuantityDialog::DesktopChangeTagQuantityDialog(const BizTagVo& tag, QWidget* parent)
    : QDialog(parent), _number(tag.number), _unitId(tag.unitId.value_or(QString())) {
    setObjectName(QStringLiteral("desktopChangeTagQuantityDialog"));
    setWindowTitle(QStringLiteral("更改标签数量"));
    setMinimumWidth(360);
    _unitName = tagScreenLocalName(parent, QStringLiteral("unit"), tag.unitId);
    if (_unitName.isEmpty())
        _unitName = QStringLiteral("未知单位");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new CommonDialogTitle(
        {QStringLiteral("更改标签数量"), {}, {}, true, true, [this] { reject(); }}, this));
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("标签："), new QLabel(tagDisplayNumber(tag), this));
    _input = new QLineEdit(this);
    _input->setObjectName(QStringLiteral("changeQuantityNumber"));
    // Up to 4 decimal places.
    _input->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]*(\\.[0-9]{0,4})?"))),
        _input));
    if (_number)
        _input->setText(_number->toString());
    connect(_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        _number = Decimal::tryParse(text.trimmed());
        refresh();
    });
    form->addRow(QStringLiteral("数量："), _input);
    auto* unit = new QLabel(_unitName, this);
    unit->setObjectName(QStringLiteral("changeQuantityUnit"));
    form->addRow(QStringLiteral("单位："), unit);
    layout->addLayout(form);

    auto* actions = new QHBoxLayout();
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("changeQuantityCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    _confirm = new QPushButton(QStringLiteral("确定"), this);
    _confirm->setObjectName(QStringLiteral("changeQuantityConfirm"));
    _confirm->setStyleSheet(
        QStringLiteral("QPushButton { background: #3780F4; color: white; padding: 4px 16px; }"
                       "QPushButton:disabled { background: #C9CDD4; }"));
    connect(_confirm, &QPushButton::clicked, this, [this] {
        if (!canConfirm(_number, _unitId))
            return;
        _result = DesktopChangeTagQuantityResult{*_number, _unitId};
        accept();
    });
    actions->addWidget(cancel);
    actions->addWidget(_confirm);
    layout->addLayout(actions);
    refresh();
}

bool DesktopChangeTagQuantityDialog::canConfirm(const std::optional<Decimal>& number, const QString& unitId) {
    return number && !number->isNegative() && !unitId.isEmpty();
}

void DesktopChangeTagQuantityDialog::refresh() {
    _confirm->setEnabled(canConfirm(_number, _unitId));
}

QCoro::Task<std::optional<DesktopChangeTagQuantityResult>> showDesktopChangeTagQuantityDialog(
    QWidget* context, BizTagVo tag) {
    QPointer<DesktopChangeTagQuantityDialog> dialog(
        new DesktopChangeTagQuantityDialog(tag, context ? context->window() : nullptr));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    co_return dialog ? dialog->quantityResult() : std::nullopt;
}
