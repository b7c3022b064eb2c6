#include "components/mobile/common/inputunit/mobile_input_unit_layouts.h"

#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/mobile_form_field_style.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>

namespace {

// The validator of a quantity: only when it is required or must not be 0.
std::function<QString(const std::optional<Decimal>&)> mobileUnitValidator(bool required, bool nonZero,
                                                                          QString emptyText) {
    if (!required && !nonZero)
        return {};
    return [nonZero, emptyText](const std::optional<Decimal>& value) {
        if (!value)
            return emptyText;
        if (nonZero && value->isZero())
            return QStringLiteral("此字段不能为0");
        return QString();
    };
}

void mobileUnitFill(QComboBox* box, const QList<MobileUnitOption>& options,
                    const std::optional<QString>& unitId) {
    const QSignalBlocker blocker(box);
    box->clear();
    int current = -1;
    for (int i = 0; i < options.size(); ++i) {
        box->addItem(options[i].second, options[i].first);
        if (unitId && options[i].first == *unitId)
            current = i;
    }
    // An id outside the options shows an empty box.
    box->setCurrentIndex(current);
}

}  // namespace

// ---- MobileInputUnitFormLayout -----------------------------------------------------------

MobileInputUnitFormLayout::MobileInputUnitFormLayout(MobileInputUnitFormLayoutConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    DecimalFormBoxMobileConfig quantity;
    quantity.initialValue = _config.number;
    _quantity = new DecimalFormBoxMobile(quantity);
    row->addWidget(new FormLabelMobile(_config.label.value_or(QStringLiteral("合格数")), _quantity, false,
                                       _config.required),
                   1, Qt::AlignTop);
    _unit = new QComboBox;
    _unit->setObjectName(QStringLiteral("mobileUnitBox"));
    _unit->setPlaceholderText(QString());
    _unit->setStyleSheet(
        QStringLiteral("QComboBox { border: 1px solid #C0C4CC; border-radius: 4px; "
                       "padding: 9px 10px 8px 10px; background: white; }"));
    _unit->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _unitColumn = new FormLabelMobile(QStringLiteral("单位"), _unit, false, _config.required);
    row->addWidget(_unitColumn, 0, Qt::AlignTop);
    connect(_unit, &QComboBox::activated, this, [this](int index) {
        const auto callback = _config.onChanged;
        if (callback)
            callback(_config.number, _unit->itemData(index).toString());
    });
    apply();
}

void MobileInputUnitFormLayout::setConfig(MobileInputUnitFormLayoutConfig config) {
    _config = std::move(config);
    apply();
}

void MobileInputUnitFormLayout::apply() {
    DecimalFormBoxMobileConfig quantity;
    quantity.initialValue = _config.number;
    quantity.onChanged = [this](const std::optional<Decimal>& value) {
        const auto callback = _config.onChanged;
        if (callback)
            callback(value, _config.unitId);
    };
    quantity.autovalidateMode = AutovalidateMode::onUserInteraction;
    if (_config.fullPrecision) {
        quantity.precision = 18;
        quantity.format = [](const std::optional<Decimal>& value) {
            return value ? value->toString() : QString();
        };
    } else {
        quantity.precision = 6;
    }
    quantity.readOnly = _config.readOnly || _config.unitMismatch;
    quantity.placeholder = _config.unitMismatch ? QStringLiteral("单位类型不符") : _config.hintText;
    quantity.hintColor = _config.unitMismatch ? MobileFormFieldStyle::errorColor() : QColor();
    quantity.validator =
        mobileUnitValidator(_config.required, _config.nonZero, QStringLiteral("此字段为必填项"));
    _quantity->setConfig(quantity);

    _unitColumn->setMinimumWidth(_config.unitType == u"W" ? 100 : 180);
    _unitColumn->setMaximumWidth(_config.wideUnit ? 280 : 240);
    mobileUnitFill(_unit, _config.unitOptions, _config.unitId);
}

// ---- MobileInputUnitInlineLayout ---------------------------------------------------------

MobileInputUnitInlineLayout::MobileInputUnitInlineLayout(MobileInputUnitInlineLayoutConfig config,
                                                         QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    auto* column = new QHBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    DecimalFormBoxMobileConfig quantity;
    quantity.initialValue = _config.number;
    _quantity = new DecimalFormBoxMobile(quantity);
    column->addWidget(_quantity);

    auto* suffix = new QWidget;
    auto* row = new QHBoxLayout(suffix);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: #DCDFE6;"));
    line->setFixedHeight(20);
    _unit = new QComboBox;
    _unit->setObjectName(QStringLiteral("mobileInlineUnitBox"));
    _unit->setFixedHeight(30);
    _unit->setFrame(false);
    _unit->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    _action = new QToolButton;
    _action->setObjectName(QStringLiteral("mobileUnitAction"));
    _action->setFixedSize(32, 30);
    row->addWidget(line);
    row->addWidget(_unit);
    row->addWidget(_action);
    _quantity->box()->setDecorationSuffix(suffix);
    connect(_unit, &QComboBox::activated, this, [this](int index) {
        const auto callback = _config.onChanged;
        if (callback)
            callback(_config.number, _unit->itemData(index).toString());
    });
    connect(_action, &QToolButton::clicked, this, [this] {
        if (_config.onAction)
            _config.onAction();
    });
    apply();
}

void MobileInputUnitInlineLayout::setConfig(MobileInputUnitInlineLayoutConfig config) {
    _config = std::move(config);
    apply();
}

void MobileInputUnitInlineLayout::apply() {
    DecimalFormBoxMobileConfig quantity;
    quantity.initialValue = _config.number;
    quantity.onChanged = [this](const std::optional<Decimal>& value) {
        const auto callback = _config.onChanged;
        if (callback)
            callback(value, _config.unitId);
    };
    quantity.precision = 6;
    quantity.clearButton = false;
    quantity.autovalidateMode = AutovalidateMode::onUserInteraction;
    quantity.readOnly = _config.readOnly || _config.unitMismatch;
    quantity.placeholder = _config.unitMismatch ? QStringLiteral("单位类型不符") : _config.hintText;
    quantity.hintColor = _config.unitMismatch ? MobileFormFieldStyle::errorColor() : QColor(0x90, 0x93, 0x99);
    quantity.validator = mobileUnitValidator(_config.required, _config.nonZero, QStringLiteral("必填"));
    _quantity->setConfig(quantity);
    mobileUnitFill(_unit, _config.unitOptions, _config.unitId);
    _unit->setMinimumWidth(width() >= kWideFrom ? 100 : 0);

    _action->setVisible(_config.actionIcon.has_value());
    if (_config.actionIcon)
        _action->setIcon(*_config.actionIcon);
    const bool active = static_cast<bool>(_config.onAction);
    _action->setEnabled(active);
    _action->setStyleSheet(
        active ? QStringLiteral("QToolButton { background: #3498DB; color: white; border: none; "
                                "border-top-right-radius: 4px; border-bottom-right-radius: 4px; }")
               : QStringLiteral("QToolButton { background: #EBEEF5; color: #909399; border: none; "
                                "border-top-right-radius: 4px; border-bottom-right-radius: 4px; }"));
}

void MobileInputUnitInlineLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _unit->setMinimumWidth(event->size().width() >= kWideFrom ? 100 : 0);
}
