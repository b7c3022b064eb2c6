#include "components/desktop/product/tag/tag_label_printer_dialog.h"

#include "components/desktop/product/tag/tag_icons.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

TagLabelPrinterDialog::TagLabelPrinterDialog(std::vector<TagLabelPrinter> printers, QWidget* parent)
    : QDialog(parent), _printers(std::move(printers)) {
    setWindowTitle(QStringLiteral("选择标签打印机"));
    setMinimumWidth(360);
    auto* root = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("选择标签打印机"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setIcon(tagIcon(TagIconGlyph::close, QColor(0x8A, 0x8F, 0x98)));
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    root->addLayout(header);

    _box = new QComboBox(this);
    int preselected = 0;
    for (std::size_t i = 0; i < _printers.size(); ++i) {
        _box->addItem(_printers[i].name, _printers[i].url);
        if (_printers[i].isDefault && preselected == 0 && !_printers[0].isDefault)
            preselected = static_cast<int>(i);
    }
    _box->setCurrentIndex(preselected);
    root->addWidget(_box);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    _confirm = new QPushButton(QStringLiteral("确定"), this);
    _confirm->setDefault(true);
    _confirm->setStyleSheet(
        QStringLiteral("QPushButton { background: #1F6FEB; color: white; border: none; border-radius: 4px; "
                       "padding: 5px 16px; }"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, [this] {
        const QString url = _box->currentData().toString();
        for (const TagLabelPrinter& printer : _printers)
            if (printer.url == url)
                _chosen = printer;
        accept();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(_confirm);
    root->addLayout(buttons);
}

QCoro::Task<std::optional<TagLabelPrinter>> chooseTagLabelPrinter(std::vector<TagLabelPrinter> printers,
                                                                  QWidget* context) {
    QPointer<TagLabelPrinterDialog> dialog(
        new TagLabelPrinterDialog(std::move(printers), context ? context->window() : nullptr));
    dialog->setObjectName(QStringLiteral("tagLabelPrinterDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    co_return dialog ? dialog->chosen() : std::nullopt;
}
