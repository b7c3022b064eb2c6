#include "components/mobile/product/forms/inwarehs_mobile_sections.h"

#include "components/desktop/basic/input_unit_number.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/inputunit/mobile_input_unit_layouts.h"
#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/theme_provider.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace {

// A small calculator: a body, its display and three rows of keys.
QIcon inwarehsCalculatorIcon() {
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(8, 4, 24, 32), 3, 3);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(13, 9, 14, 5));
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            painter.drawEllipse(QPointF(14 + column * 6, 20 + row * 5.5), 1.8, 1.8);
    return QIcon(pixmap);
}

// One weight input that keeps what was picked last, so a later edit of the other half
// reports the number and unit as they stand.
MobileInputUnitInlineLayout* inwarehsWeightInput(std::optional<Decimal> number, std::optional<QString> unitId,
                                                 InwarehsWeightChanged onChanged,
                                                 std::function<void()> onAction, bool withAction,
                                                 QWidget* context) {
    LocalUnitBloc& units = BlocProvider::of(context).unitBloc();
    QList<MobileUnitOption> options;
    for (const unit_options::Option& o :
         unit_options::weightUnits(units, {}, [](const UnitVo& u) { return u.name.value_or(QString()); }))
        options << MobileUnitOption{o.id, o.label};
    if (!unitId) {
        const std::shared_ptr<UnitVo> weight = units.defaultWeightVo();
        unitId = weight ? weight->id : std::nullopt;
    }
    MobileInputUnitInlineLayoutConfig config;
    config.number = number;
    config.unitId = unitId;
    config.unitOptions = options;
    if (withAction)
        config.actionIcon = inwarehsCalculatorIcon();
    config.onAction = std::move(onAction);
    auto* input = new MobileInputUnitInlineLayout(config);
    QPointer<MobileInputUnitInlineLayout> guard(input);
    auto held = std::make_shared<MobileInputUnitInlineLayoutConfig>(config);
    auto report = [guard, held, callback = std::move(onChanged)](const std::optional<Decimal>& value,
                                                                 const std::optional<QString>& unit) {
        held->number = value;
        held->unitId = unit;
        // After the edit has finished: the input's own handlers are still running.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, held] {
                if (guard)
                    guard->setConfig(*held);
            },
            Qt::QueuedConnection);
        if (callback)
            callback(value, unit);
    };
    held->onChanged = report;
    input->setConfig(*held);
    return input;
}

QLabel* inwarehsCaption(const QString& text, int pixelSize, bool semiBold, const QColor& color) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(semiBold ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

InwarehsMobileCard::InwarehsMobileCard(const QString& title, const QIcon& icon,
                                       const QList<QWidget*>& children, QWidget* trailing,
                                       std::optional<QMargins> margin, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("inwarehsMobileCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin.value_or(QMargins(0, 0, 0, 12)));
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("inwarehsMobileCardBox"));
    box->setStyleSheet(QStringLiteral("#inwarehsMobileCardBox { background: white; border-radius: 10px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(box);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 20));
    box->setGraphicsEffect(shadow);
    outer->addWidget(box);

    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* iconLabel = new QLabel;
    iconLabel->setObjectName(QStringLiteral("inwarehsMobileCardIcon"));
    const QColor accent = ThemeProvider::theme().primary;
    QPixmap tinted = icon.pixmap(18, 18);
    if (!tinted.isNull()) {
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), accent);
    }
    iconLabel->setPixmap(tinted);
    head->addWidget(iconLabel);
    _title = inwarehsCaption(title, 15, true, QColor(0x30, 0x31, 0x33));
    _title->setObjectName(QStringLiteral("inwarehsMobileCardTitle"));
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    head->addWidget(_title);
    head->addStretch();
    if (trailing)
        head->addWidget(trailing);
    column->addLayout(head);
    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("inwarehsMobileCardDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #EBEEF5;"));
    column->addWidget(divider);
    _body = new QWidget;
    auto* content = new QVBoxLayout(_body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    content->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    for (QWidget* child : children)
        content->addWidget(child);
    _body->setVisible(!children.isEmpty());
    column->addWidget(_body);
}

InwarehsWeightFields::InwarehsWeightFields(InwarehsWeightFieldsConfig config, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("inwarehsWeightFields"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    _unitWeight = inwarehsWeightInput(config.unitWeight, config.unitWeightUnitId,
                                      std::move(config.onUnitWeightChanged), {}, false, parent);
    _weight = inwarehsWeightInput(config.weight, config.weightUnitId, std::move(config.onWeightChanged),
                                  std::move(config.onCalculate), true, parent);
    row->addWidget(new FormLabelMobile(QStringLiteral("只重"), _unitWeight, false, false), 3);
    row->addWidget(new FormLabelMobile(QStringLiteral("重量"), _weight, false, false), 4);
}

InwarehsMiniStat::InwarehsMiniStat(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent), _value(value) {
    setObjectName(QStringLiteral("inwarehsMiniStat"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _label = inwarehsCaption(label + QStringLiteral("："), 12, false, QColor(0x90, 0x93, 0x99));
    _valueLabel = inwarehsCaption(value, 14, true, QColor(0x30, 0x31, 0x33));
    _valueLabel->setObjectName(QStringLiteral("inwarehsMiniStatValue"));
    _valueLabel->setMinimumWidth(0);
    _valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addStretch();
    row->addWidget(_label);
    row->addWidget(_valueLabel, 1);
    row->addStretch();
    elide();
}

QString InwarehsMiniStat::shownValue() const {
    return _valueLabel->text();
}

void InwarehsMiniStat::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void InwarehsMiniStat::elide() {
    const int room = width() - _label->sizeHint().width();
    const QFontMetrics metrics(_valueLabel->font());
    // Centred when it fits, else the room it has with an ellipsis.
    const QString shown = metrics.elidedText(_value, Qt::ElideRight, qMax(room, 0));
    _valueLabel->setText(shown);
    _valueLabel->setMaximumWidth(metrics.horizontalAdvance(shown) + 2);
}

InwarehsStockReceiveStats::InwarehsStockReceiveStats(const QString& balanceText, const QString& issuedText,
                                                     QWidget* issuedReplacement, const QString& balanceLabel,
                                                     const QString& issuedLabel, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("inwarehsStockReceiveStats"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("inwarehsStockReceiveStatsBox"));
    box->setStyleSheet(
        QStringLiteral("#inwarehsStockReceiveStatsBox { background: #F5F7FA; border-radius: 6px; }"));
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(new InwarehsMiniStat(balanceLabel, balanceText), 1);
    auto* line = new QFrame;
    line->setFixedSize(1, 18);
    line->setStyleSheet(QStringLiteral("background: #DCDFE6;"));
    row->addWidget(line);
    row->addWidget(issuedReplacement ? issuedReplacement : new InwarehsMiniStat(issuedLabel, issuedText), 1);
}
