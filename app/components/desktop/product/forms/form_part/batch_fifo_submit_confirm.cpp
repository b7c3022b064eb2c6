#include "components/desktop/product/forms/form_part/batch_fifo_submit_confirm.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BatchFifoConfirmContent::BatchFifoConfirmContent(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("batchFifoConfirm"));
    setMaximumSize(368, 756);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("批次不符合先进先出");
    title.onClose = [this] { Q_EMIT chosen(false); };
    layout->addWidget(new CommonDialogTitle(std::move(title), this));
    auto* body = new QHBoxLayout();
    body->setContentsMargins(20, 16, 20, 16);
    auto* icon = new QLabel(QStringLiteral("⚠"), this);
    icon->setStyleSheet(QStringLiteral("color:#E6A23C;font-size:24px"));
    icon->setFixedSize(28, 28);
    _text = new QLabel(QStringLiteral("所选批次不是当前最早批次，不符合先进先出原则。是否继续保存？"), this);
    _text->setObjectName(QStringLiteral("batchFifoConfirmText"));
    _text->setWordWrap(true);
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(_text, 1);
    layout->addLayout(body);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(20, 0, 20, 16);
    buttons->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("取消保存"), this);
    _cancel->setObjectName(QStringLiteral("batchFifoConfirmCancel"));
    _continue = new QPushButton(QStringLiteral("继续保存"), this);
    _continue->setObjectName(QStringLiteral("batchFifoConfirmContinue"));
    _continue->setStyleSheet(
        QStringLiteral("QPushButton{background:#409EFF;color:white;border-radius:4px;padding:6px 16px;}"));
    buttons->addWidget(_cancel);
    buttons->addWidget(_continue);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, [this] { Q_EMIT chosen(false); });
    connect(_continue, &QPushButton::clicked, this, [this] { Q_EMIT chosen(true); });
    connect(this, &BatchFifoConfirmContent::chosen, this,
            [this](bool saveAnyway) { completeWorkspaceControl(this, QVariant(saveAnyway)); });
}

QCoro::Task<bool> confirmDesktopNonFifoBatchSave(QWidget* context) {
    WorkspaceContentBuilder builder = [](QWidget* parent) -> QWidget* { return new BatchFifoConfirmContent(parent); };
    try {
        auto pending = showWorkspaceControlDialog(std::move(builder), context);
        const QVariant result = co_await std::move(pending);
        co_return result.typeId() == QMetaType::Bool && result.toBool();
    } catch (const WorkspaceDialogUnavailable&) {
        co_return false;
    }
}
