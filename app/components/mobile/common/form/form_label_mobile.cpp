#include "components/mobile/common/form/form_label_mobile.h"

#include "components/desktop/common/form_label.h"

#include <QLabel>
#include <QVBoxLayout>

FormLabelTitlMobile::FormLabelTitlMobile(const QString& label, bool required, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _text = new QLabel(html(label, required), this);
    _text->setObjectName(QStringLiteral("formLabelTitlMobile"));
    _text->setTextFormat(Qt::RichText);
    layout->addWidget(_text);
}

QString FormLabelTitlMobile::html(const QString& label, bool required) {
    QString text =
        QStringLiteral("<span style=\"font-size:12px; color:#7F8C8D;\">%1</span>").arg(label.toHtmlEscaped());
    if (required)
        text += QStringLiteral("<span style=\"font-size:12px; color:#E74C3C; font-weight:bold;\"> *</span>");
    return text;
}

namespace {

bool formLabelMobileMark(QWidget* child, std::optional<bool> required) {
    if (required)
        return *required;
    const auto* aware = dynamic_cast<const HasValidatorAware*>(child);
    return aware && aware->hasValidator();
}

}  // namespace

FormLabelMobile::FormLabelMobile(const QString& label, QWidget* child, bool alignBottom,
                                 std::optional<bool> required, QWidget* parent)
    : QWidget(parent), _child(child), _required(formLabelMobileMark(child, required)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    _title = new FormLabelTitlMobile(label, _required, this);
    layout->addWidget(_title, 0, Qt::AlignLeft);
    if (!child)
        return;
    if (alignBottom) {
        auto* holder = new QWidget(this);
        holder->setMinimumHeight(44);
        auto* inner = new QVBoxLayout(holder);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addStretch(1);
        inner->addWidget(child);
        layout->addWidget(holder);
    } else {
        layout->addWidget(child);
    }
}
