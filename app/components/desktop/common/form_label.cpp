#include "components/desktop/common/form_label.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/navigation/router.h"
#include "dao/common_dao.h"
#include "model/sys/common_message.h"
#include "utils/info_utils.h"
#include "utils/json_value.h"
#include "utils/theme_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace form_label {

bool validatorFlag(const QWidget* child, bool fallback) {
    if (const auto* aware = dynamic_cast<const HasValidatorAware*>(child))
        return aware->hasValidator();
    return fallback;
}

QString labelHtml(const QString& label, bool labelIsRich, bool isRequired) {
    QString html;
    if (isRequired)
        html += QStringLiteral("<span style=\"color:#F52B2B\">*</span>");
    html += labelIsRich ? label : label.toHtmlEscaped() + QStringLiteral("：");
    return html;
}

}  // namespace form_label

namespace {

void formLabelApplyStyle(QWidget* widget, const TextStyle& style) {
    widget->setFont(style.font);
    if (style.color.isValid()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, style.color);
        widget->setPalette(palette);
    }
}

QLabel* formLabelCell(const QString& html, double width, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("formLabelText"));
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setFixedSize(static_cast<int>(width), form_label::kInputHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The invisible line that keeps rows without a validation line as high as those with one:
// 2 above an empty line 18 high.
QWidget* formLabelSpacer(QWidget* parent) {
    auto* spacer = new QWidget(parent);
    spacer->setObjectName(QStringLiteral("formLabelSpacer"));
    spacer->setFixedHeight(20);
    return spacer;
}

}  // namespace

FormLabel::FormLabel(Config config, QWidget* child, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _child(child) {
    setObjectName(QStringLiteral("formLabel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 0, 10, 8);
    outer->setSpacing(0);
    _label = formLabelCell(form_label::labelHtml(_config.label, _config.labelIsRich, _config.isRequired),
                           _config.width, this);
    formLabelApplyStyle(_label, ThemeProvider::body());
    if (_config.labelStyle)
        formLabelApplyStyle(_label, *_config.labelStyle);
    _inputBox = new QWidget(this);
    _inputBox->setObjectName(QStringLiteral("formLabelInput"));
    auto* boxLayout = new QVBoxLayout(_inputBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    if (child)
        boxLayout->addWidget(child);
    if (_config.isHeader) {
        _label->setMinimumWidth(0);
        _label->setMaximumWidth(QWIDGETSIZE_MAX);
        _label->setFixedHeight(_label->sizeHint().height());
        outer->addWidget(_label);
        outer->addSpacing(6);
        outer->addWidget(_inputBox);
    } else {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(_label, 0, Qt::AlignTop);
        row->addWidget(_inputBox, 1, Qt::AlignTop);
        outer->addLayout(row);
        _spacer = formLabelSpacer(this);
        outer->addWidget(_spacer);
    }
    refresh();
}

void FormLabel::refresh() {
    _flag = form_label::validatorFlag(_child, _config.hasValidator);
    const double height =
        _config.inputHeight.value_or(_flag ? form_label::kValidatedHeight : form_label::kInputHeight);
    _inputBox->setFixedHeight(static_cast<int>(height));
    if (_spacer)
        _spacer->setVisible(!_flag);
}

FormLabelRow::FormLabelRow(const QString& label, const QVariant& text, QWidget* textWidget, double width,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("formLabelRow"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 0, 10, 8);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _label = formLabelCell(form_label::labelHtml(label, false, false), width, this);
    row->addWidget(_label, 0, Qt::AlignTop);
    if (textWidget) {
        textWidget->setParent(this);
        row->addWidget(textWidget, 1);
    } else {
        _text = text.toString();
        _value = new QLabel(this);
        _value->setObjectName(QStringLiteral("formLabelRowValue"));
        _value->setFixedHeight(form_label::kInputHeight);
        _value->setMinimumWidth(0);
        _value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        formLabelApplyStyle(_value, ThemeProvider::bodyStrong());
        _value->setToolTip(QString());
        row->addWidget(_value, 1, Qt::AlignTop);
        elide();
    }
    outer->addLayout(row);
    outer->addWidget(formLabelSpacer(this));
}

void FormLabelRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void FormLabelRow::elide() {
    if (_value)
        _value->setText(
            _value->fontMetrics().elidedText(_text, Qt::ElideRight, std::max(0, _value->width())));
}

SaveButton::SaveButton(Config config, QWidget* parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("saveButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<SaveButton> self(this);
    _button = new AsyncFilledButton(
        _config.text,
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->save();
        },
        this);
    _button->setObjectName(QStringLiteral("saveButtonSubmit"));
    _button->setFixedWidth(100);
    layout->addWidget(_button);
    layout->addStretch();
}

QCoro::Task<> SaveButton::save() {
    if (_config.validate && !_config.validate())
        co_return;
    JsonValue body = _config.getData ? _config.getData() : JsonValue();
    QPointer<SaveButton> self(this);
    const CommonMessage reply = co_await CommonDao::doSave(_config.url, std::move(body));
    if (!reply.success)
        co_return;
    InfoUtils::success(reply.message);
    if (!self)
        co_return;
    if (self->_config.close)
        self->_config.close(QVariant(true));
    else
        router().pop(QVariant(true));
}
