#include "components/mobile/common/list/row_widget/title_text.h"

#include <QHBoxLayout>

namespace {
TextStyle titleTextStyleOf(QRgb rgb) {
    TextStyle style = AppTextStyles::style(AppTextStyles::scale(14), 400);
    style.color = QColor(rgb);
    return style;
}

void titleTextApply(QLabel* label, const TextStyle& style) {
    label->setFont(style.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    label->setPalette(palette);
}
}  // namespace

TextStyle mobileRowTitleStyle() {
    return titleTextStyleOf(0x9B9B9B);
}
TextStyle mobileRowTextStyle() {
    return titleTextStyleOf(0x565656);
}

LongTitleText::LongTitleText(QString title, std::optional<QString> value, QWidget* valueControl,
                             QWidget* parent)
    : QWidget(parent), _title(new QLabel(title + QStringLiteral(": "), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _title->setObjectName(QStringLiteral("longTitleTitle"));
    titleTextApply(_title, mobileRowTitleStyle());
    row->addWidget(_title);
    if (valueControl) {
        valueControl->setParent(this);
        row->addWidget(valueControl, 1);
        return;
    }
    const bool present = value && !value->isEmpty();
    _value = new QLabel(present ? *value : QStringLiteral(" - "), this);
    _value->setObjectName(QStringLiteral("longTitleValue"));
    _value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _value->setTextFormat(Qt::PlainText);
    titleTextApply(_value, mobileRowTextStyle());
    row->addWidget(_value, 1);
}

QString LongTitleText::valueText() const {
    return _value ? _value->text() : QString();
}
