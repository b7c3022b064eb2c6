#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"

#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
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
    strip->setObjectName(QStringLiteral("inline-cancel-confirmation"));
    strip->setStyleSheet(
        QStringLiteral("#inline-cancel-confirmation { background: #fff7e6; border: 1px solid #ffd591; }"));
    auto* layout = new QHBoxLayout(strip);
    auto* icon = new QLabel(QStringLiteral("⚠"), strip);
    icon->setStyleSheet(QStringLiteral("color: #d48806;"));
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
    label->setStyleSheet(QStringLiteral("color: #d9363e; background: #fff1f0; padding: 6px 10px;"));
    label->setWordWrap(true);
    return label;
}

QWidget* buildDetailStatusValue(QWidget* child, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("detailStatusValue"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFixedHeight(32);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(8, 0, 8, 0);
    child->setParent(frame);
    layout->addWidget(child, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    return frame;
}

namespace {

// A one-line text that ends in an ellipsis when its cell is too narrow; text() stays whole.
class CustomerFinanceElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

}  // namespace

QLabel* buildCustomerFinanceCellText(const QString& text, QWidget* parent) {
    auto* label = new CustomerFinanceElidedLabel(parent);
    label->setObjectName(QStringLiteral("customerFinanceCell"));
    label->setText(text);
    label->setToolTip(text);
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

namespace {

// Every cell takes its column's width or flex share, so header and rows line up.
QWidget* customerFinanceTableLine(const QList<CustomerFinanceTableColumn>& columns, const QList<QWidget*>& cells,
                                  int height, const QString& name, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    row->setFixedHeight(height);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(12);
    bool flexible = false;
    for (int i = 0; i < columns.size(); ++i) {
        const CustomerFinanceTableColumn& column = columns[i];
        flexible = flexible || column.width <= 0;
        QWidget* cell = i < cells.size() && cells[i] ? cells[i] : new QWidget(row);
        cell->setParent(row);
        if (auto* label = qobject_cast<QLabel*>(cell))
            label->setAlignment((column.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (column.width > 0) {
            cell->setSizePolicy(QSizePolicy::Fixed, cell->sizePolicy().verticalPolicy());
            cell->setFixedWidth(column.width);
            layout->addWidget(cell, 0);
        } else {
            cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy());
            layout->addWidget(cell, column.flex);
        }
    }
    // Only fixed columns: they start at the left, the rest of the row stays empty.
    if (!flexible)
        layout->addStretch(1);
    return row;
}

}  // namespace

QWidget* buildCustomerFinanceTableHeader(const QList<CustomerFinanceTableColumn>& columns, int height,
                                         QWidget* parent) {
    QList<QWidget*> cells;
    for (const CustomerFinanceTableColumn& column : columns) {
        QLabel* label = buildCustomerFinanceCellText(column.label, parent);
        label->setStyleSheet(QStringLiteral("font-weight: 600; color: #5c6470;"));
        cells << label;
    }
    QWidget* header = customerFinanceTableLine(columns, cells, height, QStringLiteral("customerFinanceTableHeader"),
                                               parent);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#customerFinanceTableHeader { background: #f5f7fa; }"));
    return header;
}

QWidget* buildCustomerFinanceTableRow(const QList<CustomerFinanceTableColumn>& columns,
                                      const QList<QWidget*>& cells, int height, QWidget* parent) {
    return customerFinanceTableLine(columns, cells, height, QStringLiteral("customerFinanceTableRow"), parent);
}

QWidget* buildCustomerFinanceTable(const QList<CustomerFinanceTableColumn>& columns,
                                   const QList<QStringList>& rows, const QString& emptyText,
                                   const QString& name, QWidget* parent) {
    if (rows.isEmpty()) {
        auto* empty = new QLabel(emptyText, parent);
        empty->setObjectName(name + QStringLiteral("Empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(48);
        return empty;
    }
    auto* table = new QWidget(parent);
    table->setObjectName(name);
    auto* layout = new QVBoxLayout(table);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildCustomerFinanceTableHeader(columns, 36, table));
    for (const QStringList& texts : rows) {
        QList<QWidget*> cells;
        for (const QString& text : texts)
            cells << buildCustomerFinanceCellText(text, table);
        layout->addWidget(buildCustomerFinanceTableRow(columns, cells, 36, table));
    }
    return table;
}

QString customerFinanceDictionaryText(DictionaryBLoC* dictionaries, const QString& type,
                                      const std::optional<QString>& value) {
    if (!value || value->isEmpty())
        return QStringLiteral("-");
    if (dictionaries) {
        const QString text = dictionaries->getDicText(type, *value);
        if (!text.isEmpty())
            return text;
    }
    return *value;
}

QString customerFinanceLocalName(const QString& kind, const std::optional<QString>& id) {
    if (!id || id->isEmpty())
        return QStringLiteral("-");
    BlocProvider* provider = BlocProvider::instance();
    const LocalBLoC* records = provider ? provider->local(kind) : nullptr;
    const QString name = records ? records->getVoName(id) : QString();
    return name.isEmpty() ? *id : name;
}
