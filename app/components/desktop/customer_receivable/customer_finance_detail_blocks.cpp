#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* detailBlocksButton(const QString& text, const QString& name, bool enabled,
                                const std::function<void()>& action, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setEnabled(enabled && static_cast<bool>(action));
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    return button;
}

}  // namespace

QWidget* buildDetailPanelHeader(const DetailPanelHeaderConfig& config, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("detailPanelHeader"));
    bar->setFixedHeight(44);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(bar);
    title->setObjectName(QStringLiteral("detailPanelTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    title->setText(title->fontMetrics().elidedText(config.title, Qt::ElideRight, 420));
    title->setToolTip(config.title);
    layout->addWidget(title);
    if (config.busy) {
        auto* ring = new QProgressBar(bar);
        ring->setObjectName(QStringLiteral("detailPanelBusy"));
        ring->setRange(0, 0);
        ring->setTextVisible(false);
        ring->setFixedSize(16, 16);
        layout->addWidget(ring);
    }
    layout->addStretch(1);
    const bool idle = !config.busy;
    if (config.editing) {
        layout->addWidget(detailBlocksButton(QStringLiteral("取消编辑"), QStringLiteral("detailCancelEdit"),
                                             idle, config.onCancelEdit, bar));
        layout->addWidget(detailBlocksButton(QStringLiteral("保存"), QStringLiteral("detailSave"), idle,
                                             config.onSave, bar));
        return bar;
    }
    if (config.canCancel) {
        QPushButton* cancel = detailBlocksButton(
            QStringLiteral("撤销"), QStringLiteral("detailRequestCancel"), idle, config.onRequestCancel, bar);
        cancel->setStyleSheet(QStringLiteral("color: #d9363e;"));
        layout->addWidget(cancel);
    }
    if (config.canEdit)
        layout->addWidget(detailBlocksButton(QStringLiteral("编辑"), QStringLiteral("detailEdit"), idle,
                                             config.onEdit, bar));
    if (config.onPrint)
        layout->addWidget(detailBlocksButton(QStringLiteral(" 打印"), QStringLiteral("detailPrint"), idle,
                                             config.onPrint, bar));
    return bar;
}

QWidget* buildDetailSection(const QString& title, QWidget* content, QWidget* parent, QWidget* action) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("detailSection"));
    box->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(box);
    auto* head = new QHBoxLayout();
    auto* label = new QLabel(title, box);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    head->addWidget(label);
    head->addStretch(1);
    if (action)
        head->addWidget(action);
    layout->addLayout(head);
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

QWidget* buildDetailField(const QString& label, QWidget* value, QWidget* parent) {
    auto* field = new QWidget(parent);
    auto* layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(label, field);
    caption->setStyleSheet(QStringLiteral("color: #8a8f99; font-size: 12px;"));
    layout->addWidget(caption);
    value->setParent(field);
    layout->addWidget(value);
    return field;
}

QWidget* buildDetailMeta(const QString& label, const QString& figure, bool emphasised, QWidget* parent) {
    auto* meta = new QWidget(parent);
    auto* layout = new QVBoxLayout(meta);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, meta);
    caption->setStyleSheet(QStringLiteral("color: #8a8f99; font-size: 12px;"));
    layout->addWidget(caption);
    auto* value = new QLabel(figure, meta);
    value->setObjectName(QStringLiteral("detailMetaValue"));
    value->setFixedWidth(130);
    if (emphasised)
        value->setStyleSheet(QStringLiteral("font-weight: 700; color: #d48806;"));
    layout->addWidget(value);
    return meta;
}

QLabel* buildReadonlyDetailValue(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("readonlyDetailValue"));
    label->setFixedHeight(32);
    label->setFrameShape(QFrame::StyledPanel);
    const QString shown = text.isEmpty() ? QStringLiteral("-") : text;
    label->setText(shown);
    label->setToolTip(shown);
    label->setMinimumWidth(40);
    return label;
}

QWidget* buildInlineCancelConfirmationStrip(const QString& text, bool busy, std::function<void()> onBack,
                                            std::function<void()> onConfirm, QWidget* parent) {
    auto* strip = new QFrame(parent);
    strip->setObjectName(QStringLiteral("inlineCancelConfirmation"));
    strip->setStyleSheet(
        QStringLiteral("#inlineCancelConfirmation { background: #fff7e6; border: 1px solid #ffd591; }"));
    auto* layout = new QHBoxLayout(strip);
    auto* icon = new QLabel(QStringLiteral("⚠"), strip);
    layout->addWidget(icon);
    auto* label = new QLabel(text, strip);
    label->setObjectName(QStringLiteral("inlineCancelText"));
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    layout->addWidget(
        detailBlocksButton(QStringLiteral("返回"), QStringLiteral("inlineCancelBack"), !busy, onBack, strip));
    layout->addWidget(detailBlocksButton(QStringLiteral("确认撤销"), QStringLiteral("inlineCancelConfirm"),
                                         !busy, onConfirm, strip));
    return strip;
}

QLabel* buildInlineValidationMessage(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("inlineValidationMessage"));
    label->setStyleSheet(QStringLiteral("color: #d9363e;"));
    label->setWordWrap(true);
    return label;
}
