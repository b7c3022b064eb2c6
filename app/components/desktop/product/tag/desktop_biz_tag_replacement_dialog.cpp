#include "components/desktop/product/tag/desktop_biz_tag_replacement_dialog.h"

#include "components/common/tag/biz_tag_status_presentation.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/product/tag/tag_screen_parts.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

DesktopBizTagReplacementDialog::DesktopBizTagReplacementDialog(
    BizTagVo source, BizTagReplacementController::Operations operations, BizTagCardScanBLoC* hub,
    QWidget* parent)
    : QDialog(parent)
    , _source(std::move(source))
    , _controller(std::make_unique<BizTagReplacementController>(_source, std::move(operations))) {
    setObjectName(QStringLiteral("desktopBizTagReplacementDialog"));
    setWindowTitle(QStringLiteral("替换标签"));
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new CommonDialogTitle({QStringLiteral("替换标签"), {}, {}, true, true, [this] { reject(); }}, this));

    auto* summary = new QFrame(this);
    summary->setObjectName(QStringLiteral("replacementSource"));
    summary->setStyleSheet(QStringLiteral("#replacementSource { background: #F5F6F8; border-radius: 6px; }"));
    auto* summaryLayout = new QVBoxLayout(summary);
    auto* sourceTitle = new QLabel(QStringLiteral("原标签 · ") + tagDisplayNumber(_source), summary);
    sourceTitle->setObjectName(QStringLiteral("replacementSourceNumber"));
    sourceTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    summaryLayout->addWidget(sourceTitle);
    auto* facts = new QHBoxLayout();
    facts->setSpacing(16);
    const QString item = tagScreenLocalName(parent, QStringLiteral("item"), _source.belongItemId);
    facts->addWidget(
        tagSummaryField(QStringLiteral("产品"), item.isEmpty() ? QStringLiteral("-") : item, summary));
    facts->addWidget(
        tagSummaryField(QStringLiteral("批次"),
                        _source.batchCode.value_or(_source.batchId.value_or(QStringLiteral("-"))), summary));
    facts->addWidget(tagSummaryField(
        QStringLiteral("数量"), _source.number ? _source.number->toString() : QStringLiteral("-"), summary));
    facts->addWidget(
        tagSummaryField(QStringLiteral("状态"),
                        new BizTagStatusBadge(_source.tagStatusType, 12, QMargins(6, 2, 6, 2), 4), summary));
    if (_source.shelfId && !_source.shelfId->trimmed().isEmpty()) {
        const QString shelf = tagScreenLocalName(parent, QStringLiteral("shelf"), _source.shelfId);
        facts->addWidget(
            tagSummaryField(QStringLiteral("库位"), shelf.isEmpty() ? QStringLiteral("-") : shelf, summary));
    }
    facts->addStretch();
    summaryLayout->addLayout(facts);
    layout->addWidget(summary);

    auto* warning = new QLabel(
        QStringLiteral("⚠ 刷入标签原有的业务信息将被当前标签覆盖，请确认已选择正确的标签。"), this);
    warning->setObjectName(QStringLiteral("replacementWarning"));
    warning->setWordWrap(true);
    warning->setStyleSheet(
        QStringLiteral("background: #FFF7E6; color: #AD6800; padding: 8px; border-radius: 4px;"));
    layout->addWidget(warning);

    auto* heading = new QLabel(QStringLiteral("替换标签"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(heading);
    auto* row = new QHBoxLayout();
    _input = new QLineEdit(this);
    _input->setObjectName(QStringLiteral("replacementCardInput"));
    _input->setPlaceholderText(QStringLiteral("刷卡或输入14位标签卡号"));
    connect(_input, &QLineEdit::returnPressed, this,
            [this] { startDetached(readTarget(_input->text(), true)); });
    _read = new QPushButton(QStringLiteral("读取"), this);
    _read->setObjectName(QStringLiteral("replacementReadButton"));
    connect(_read, &QPushButton::clicked, this, [this] { startDetached(readTarget(_input->text(), true)); });
    row->addWidget(_input, 1);
    row->addWidget(_read);
    layout->addLayout(row);

    _target = new QFrame(this);
    _target->setObjectName(QStringLiteral("replacementTarget"));
    auto* targetLayout = new QHBoxLayout(_target);
    _targetText = new QLabel(_target);
    _targetText->setObjectName(QStringLiteral("replacementTargetText"));
    targetLayout->addWidget(_targetText);
    layout->addWidget(_target);

    _reset = new QCheckBox(QStringLiteral("替换成功后重置原标签"), this);
    _reset->setObjectName(QStringLiteral("replacementResetSource"));
    layout->addWidget(_reset);

    auto* actions = new QHBoxLayout();
    actions->addStretch();
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("replacementCancel"));
    connect(_cancel, &QPushButton::clicked, this, &DesktopBizTagReplacementDialog::reject);
    _save = new QPushButton(QStringLiteral("保存替换"), this);
    _save->setObjectName(QStringLiteral("replacementSave"));
    _save->setStyleSheet(
        QStringLiteral("QPushButton { background: #3780F4; color: white; padding: 4px 16px; }"
                       "QPushButton:disabled { background: #C9CDD4; }"));
    connect(_save, &QPushButton::clicked, this, [this] { startDetached(save()); });
    actions->addWidget(_cancel);
    actions->addWidget(_save);
    // Enter belongs to the card input: no button of the dialog takes it.
    for (QPushButton* button : {_read, _cancel, _save}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    layout->addLayout(actions);

    connect(_controller.get(), &BizTagReplacementController::changed, this,
            &DesktopBizTagReplacementDialog::redraw);
    if (hub) {
        QPointer<DesktopBizTagReplacementDialog> self(this);
        _registration = hub->registerConsumer(
            QStringLiteral("desktop_tag_replacement"),
            [self](BizTagCardScanEvent event) { return consumeScan(self, std::move(event)); }, scanPriority,
            [self] { return self && self->interactive() && self->belongsToSource(); });
    }
    redraw();
    QPointer<QLineEdit> input(_input);
    QTimer::singleShot(0, this, [this, input] {
        if (input && interactive())
            input->setFocus();
    });
}

DesktopBizTagReplacementDialog::~DesktopBizTagReplacementDialog() {
    if (_registration)
        _registration->dispose();
    _controller->dispose();
}

bool DesktopBizTagReplacementDialog::interactive() const {
    const QWidget* modal = QApplication::activeModalWidget();
    return isVisible() && (!modal || modal == this);
}

bool DesktopBizTagReplacementDialog::belongsToSource() const {
    const BizTagVo& owner = _controller->oldTag();
    return owner.id == _source.id && owner.cardNo == _source.cardNo;
}

void DesktopBizTagReplacementDialog::redraw() {
    const bool busy = _controller->reading() || _controller->saving();
    _input->setReadOnly(busy);
    _read->setEnabled(!busy);
    _read->setText(_controller->reading() ? QStringLiteral("读取中…") : QStringLiteral("读取"));
    const auto& target = _controller->targetTag();
    if (target) {
        _targetText->setText(QStringLiteral("✔ 已读取 · ") + tagDisplayNumber(*target));
        _target->setStyleSheet(
            QStringLiteral("#replacementTarget { background: #E8F7EE; border: 1px solid #52C41A; "
                           "border-radius: 6px; } QLabel { color: #237804; }"));
    } else {
        _targetText->setText(QStringLiteral("请刷入替换标签"));
        _target->setStyleSheet(
            QStringLiteral("#replacementTarget { background: #F5F6F8; border: 1px dashed #C9CDD4; "
                           "border-radius: 6px; } QLabel { color: #86909C; }"));
    }
    _reset->setEnabled(!_controller->saving());
    _cancel->setEnabled(!_controller->saving());
    _save->setEnabled(target && !busy);
    _save->setText(_controller->saving() ? QStringLiteral("保存中…") : QStringLiteral("保存替换"));
}

void DesktopBizTagReplacementDialog::reject() {
    if (_controller->saving())
        return;
    QDialog::reject();
}

QCoro::Task<bool> DesktopBizTagReplacementDialog::consumeScan(QPointer<DesktopBizTagReplacementDialog> self,
                                                              BizTagCardScanEvent event) {
    if (!self)
        co_return false;
    // A card presented during a save is taken and dropped.
    if (!self->_controller->saving())
        co_await self->readTarget(event.cardNo);
    co_return true;
}

QCoro::Task<> DesktopBizTagReplacementDialog::readTarget(QString cardNo, bool refocus) {
    if (!interactive() || !belongsToSource())
        co_return;
    QPointer<DesktopBizTagReplacementDialog> self(this);
    const quint64 generation = ++_generation;
    const auto current = [self, generation] {
        return self && self->_generation == generation && self->interactive() && self->belongsToSource();
    };
    BizTagReplacementController* controller = _controller.get();
    const BizTagTargetReadResult read = co_await controller->readTarget(std::move(cardNo), current);
    if (!current())
        co_return;
    if (read.message)
        InfoUtils::warning(*read.message);
    if (read.ok)
        _input->clear();
    if (refocus)
        _input->setFocus();
}

QCoro::Task<> DesktopBizTagReplacementDialog::save() {
    if (!interactive() || !belongsToSource())
        co_return;
    QPointer<DesktopBizTagReplacementDialog> self(this);
    BizTagReplacementController* controller = _controller.get();
    const auto id = _source.id;
    const auto cardNo = _source.cardNo;
    const BizTagReplacementResult saved = co_await controller->save(_reset->isChecked());
    if (!self || _controller.get() != controller || _source.id != id || _source.cardNo != cardNo)
        co_return;
    if (saved.message)
        InfoUtils::warning(*saved.message);
    if (!saved.replaced)
        co_return;
    if (!saved.resetRequested || saved.oldTagReset)
        InfoUtils::success(QStringLiteral("标签替换成功"));
    _result = saved;
    accept();
}

QCoro::Task<std::optional<BizTagReplacementResult>> showDesktopBizTagReplacementDialog(
    QWidget* context, BizTagVo source, BizTagReplacementController::Operations operations,
    BizTagCardScanBLoC* hub) {
    QPointer<DesktopBizTagReplacementDialog> dialog(new DesktopBizTagReplacementDialog(
        std::move(source), std::move(operations), hub, context ? context->window() : nullptr));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    co_return dialog ? dialog->replacementResult() : std::nullopt;
}
