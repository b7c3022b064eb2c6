#include "components/desktop/basic/show_basic.h"

#include "components/common/creation_origin_badge/creation_origin_badge.h"
#include "dao/sys_dao.h"
#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/live_data_session.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/app_const.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/num_utils.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

void showBasicApplyStyle(QLabel* label, const std::optional<TextStyle>& style, const QColor& color = {}) {
    QPalette palette = label->palette();
    if (style) {
        label->setFont(style->font);
        if (style->color.isValid())
            palette.setColor(QPalette::WindowText, style->color);
    }
    if (color.isValid())
        palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

double showBasicFontSize(const std::optional<TextStyle>& style) {
    if (!style)
        return 14;
    const double size = style->font.pointSizeF() > 0 ? style->font.pointSizeF() : style->font.pixelSize();
    return size > 0 ? size : 14;
}

}  // namespace

// ---- ShowBasic -------------------------------------------------------------------------

ShowBasic::ShowBasic(QString ns, std::optional<QString> id, ShowBasicOptions options, QWidget* parent)
    : QLabel(parent), _ns(std::move(ns)), _id(std::move(id)), _options(std::move(options)) {
    setObjectName(QStringLiteral("showBasic"));
    setTextFormat(Qt::PlainText);
    applyStyle();
    _dictionary = BlocProvider::of(parent).local(_ns);
    if (_dictionary) {
        connect(_dictionary, &LocalBLoC::changed, this, [this](const BasicLocalVoPtr& record) {
            if (record && _id && record->id == _id)
                build();
        });
    }
    build();
}

void ShowBasic::setId(std::optional<QString> id) {
    if (id == _id)
        return;
    _id = std::move(id);
    build();
}

std::optional<QString> ShowBasic::getText() const {
    const BasicLocalVoPtr record = _dictionary && _id ? _dictionary->get(*_id) : BasicLocalVoPtr();
    if (!record)
        return std::nullopt;
    return record->vname();
}

QString ShowBasic::shownText() const {
    if (textFormat() == Qt::RichText) {
        QTextDocument doc;
        doc.setHtml(text());
        return doc.toPlainText();
    }
    return text();
}

void ShowBasic::applyStyle() {
    showBasicApplyStyle(this, _options.style);
    setWordWrap(_options.maxLines != 1);
}

void ShowBasic::build() {
    BasicLocalVoPtr record;
    if (_id && _dictionary) {
        record = _dictionary->get(*_id);
        if (!record)
            BlocProvider::of(this).session().requestHistorical(_ns, *_id);
    }
    buildWidget(record);
}

void ShowBasic::refreshView() {
    buildWidget(_id && _dictionary ? _dictionary->get(*_id) : BasicLocalVoPtr());
}

void ShowBasic::buildWidget(const BasicLocalVoPtr& record) {
    const QString name = record ? record->vname() : _options.emptyText;
    const QString shown = _options.prefix + name + _options.suffix;
    setText(shown);
    if (_options.tooltip)
        setToolTip(shown);
}

ShowMachine::ShowMachine(std::optional<QString> id, ShowBasicOptions options, QWidget* parent)
    : ShowBasic(
          QStringLiteral("machine"), std::move(id),
          [&] {
              options.tooltip = true;
              return options;
          }(),
          parent) {}

ShowTemplate::ShowTemplate(std::optional<QString> id, ShowBasicOptions options, QWidget* parent)
    : ShowBasic(QStringLiteral("processTemplate"), std::move(id), std::move(options), parent) {
    refreshView();
}

void ShowTemplate::buildWidget(const BasicLocalVoPtr& record) {
    setText(record ? record->vname() + options().suffix : options().emptyText);
}

ShowUser::ShowUser(std::optional<QString> id, std::optional<bool> createByAi, ShowBasicOptions options,
                   QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _name = new ShowBasic(QStringLiteral("user"), std::move(id), std::move(options), this);
    row->addWidget(_name, 0);
    row->addWidget(new CreationOriginBadge(createByAi, this));
    row->addStretch(1);
}

// ---- ShowUnit --------------------------------------------------------------------------

ShowUnit::ShowUnit(std::optional<QString> id, ShowBasicOptions options, QWidget* parent)
    : ShowBasic(QStringLiteral("unit"), std::move(id), std::move(options), parent) {
    refreshView();
}

void ShowUnit::buildWidget(const BasicLocalVoPtr& record) {
    auto* units = qobject_cast<LocalUnitBloc*>(dictionary());
    auto unit = std::dynamic_pointer_cast<UnitVo>(record);
    if (unit && units && show_basic::isDerivedBaseUnit(*unit)) {
        const double size = showBasicFontSize(options().style);
        setTextFormat(Qt::RichText);
        setText(
            QString(options().prefix + unit->name.value_or(QString()) + options().suffix).toHtmlEscaped() +
            QStringLiteral("<span style=\"font-size:%1px\">").arg(size * 0.85) +
            units->toConvertRefer(*unit).toHtmlEscaped() + QStringLiteral("</span>"));
        return;
    }
    setTextFormat(Qt::PlainText);
    setText(options().prefix + (record ? record->vname() : options().emptyText) + options().suffix);
}

// ---- show_basic ------------------------------------------------------------------------

bool show_basic::isDerivedBaseUnit(const UnitVo& unit) {
    return unit.unitType == u"B" && unit.referUnitId && unit.quantity && *unit.quantity != Decimal(1);
}

QStringList show_basic::unitChainLines(const LocalUnitBloc& units, const std::optional<QString>& unitId,
                                       const Decimal& value) {
    std::shared_ptr<UnitVo> current = units.unit(unitId);
    if (!current || !isDerivedBaseUnit(*current))
        return {};
    const auto name = [](const UnitVo& u) { return u.name.value_or(QString()); };
    QString chain =
        QStringLiteral("1") + name(*current) + QStringLiteral(" = ") + current->quantity->toString();
    QString total = QStringLiteral("共 ") + NumUtils::DecimalToString(value) + name(*current);
    Decimal running = value;
    for (int step = 0; step < 6; ++step) {
        running = running * current->quantity.value_or(Decimal(1));
        std::shared_ptr<UnitVo> next = units.unit(current->referUnitId);
        if (!next)
            break;
        chain += name(*next);
        total += QStringLiteral(" = ") + NumUtils::DecimalToString(running) + name(*next);
        if (!next->referUnitId)
            break;
        chain += QStringLiteral("，1") + name(*next) + QStringLiteral(" = ") +
                 next->quantity.value_or(Decimal(1)).toString();
        current = next;
    }
    return {chain, total};
}

show_basic::ItemNumberText show_basic::itemNumberText(const LocalUnitBloc* units,
                                                      const std::optional<Decimal>& number,
                                                      const std::optional<Decimal>& amount,
                                                      const std::optional<QString>& unitId,
                                                      const std::optional<QString>& unitText, bool showUnit,
                                                      const QString& emptyText, int fixedNum) {
    std::optional<Decimal> value;
    if (!amount) {
        if (!number || (number->isZero() && !unitText))
            return {emptyText, std::nullopt, false};
        value = number;
    } else {
        if (amount->isZero() && !unitText)
            return {QStringLiteral("0"), std::nullopt, false};
        value = amount;
        if (unitId && units) {
            try {
                value = units->byAmount(*amount, unitId);
            } catch (const StateError&) {
                // A broken unit chain cannot convert: say so rather than show base units as this unit.
                debugPrint(QStringLiteral("单位换算失败: ") + describeError(std::current_exception()));
                return {QStringLiteral("未知"), std::nullopt, false};
            }
        }
    }
    if (showUnit && unitText)
        return {NumUtils::DecimalToString(value, fixedNum) + QStringLiteral(" ") + *unitText, value, false};
    return {NumUtils::DecimalToString(value), value, showUnit};
}

QColor show_basic::dicColor(const QString& webClass) {
    return AppConst::dicColors().value(webClass);
}

std::pair<QColor, QColor> show_basic::dicStsColors(const QString& webClass) {
    const auto& colors = AppConst::dicStsColors();
    auto it = colors.constFind(webClass);
    if (it == colors.constEnd())
        return {};
    return {it->background, it->foreground};
}

// ---- ShowDic, ShowStsDic ------------------------------------------------------------------

ShowDic::ShowDic(QString type, std::optional<QString> value, bool colored, ShowBasicOptions options,
                 QWidget* parent)
    : QLabel(parent)
    , _type(std::move(type))
    , _value(std::move(value))
    , _colored(colored)
    , _options(std::move(options)) {
    setObjectName(QStringLiteral("showDic"));
    BlocProvider& provider = BlocProvider::of(parent);
    connect(&provider.dictionaryBLoC(), &DictionaryBLoC::changed, this,
            [this](const QString& type, const DictionaryEntries& entries) {
                if (type == _type)
                    build(entries);
            });
    build(SysDao::dictionaryCheck(provider, _type));
}

void ShowDic::setValue(std::optional<QString> value) {
    _value = std::move(value);
    build(SysDao::dictionaryCheck(BlocProvider::of(this), _type));
}

void ShowDic::build(const std::optional<DictionaryEntries>& entries) {
    const DictionaryVo* entry = entries && _value ? entries->find(*_value) : nullptr;
    if (!entry) {
        showBasicApplyStyle(this, std::nullopt);
        setText(_options.prefix + _options.suffix);
        return;
    }
    QColor color;
    if (_colored && entry->webClass && !entry->webClass->isEmpty())
        color = show_basic::dicColor(*entry->webClass);
    showBasicApplyStyle(this, _options.style, color);
    setText(_options.prefix + entry->text.value_or(QString()) + _options.suffix);
}

ShowStsDic::ShowStsDic(QString type, std::optional<QString> value, std::optional<int> maxWidth,
                       QWidget* parent)
    : QLabel(parent), _type(std::move(type)), _value(std::move(value)) {
    setObjectName(QStringLiteral("showStsDic"));
    if (maxWidth)
        setMaximumWidth(*maxWidth);
    BlocProvider& provider = BlocProvider::of(parent);
    connect(&provider.dictionaryBLoC(), &DictionaryBLoC::changed, this,
            [this](const QString& type, const DictionaryEntries& entries) {
                if (type == _type)
                    build(entries);
            });
    build(SysDao::dictionaryCheck(provider, _type));
}

void ShowStsDic::build(const std::optional<DictionaryEntries>& entries) {
    const DictionaryVo* entry = entries && _value ? entries->find(*_value) : nullptr;
    if (!entry) {
        setText(QString());
        setStyleSheet(QString());
        return;
    }
    const auto [background, foreground] = show_basic::dicStsColors(entry->webClass.value_or(QString()));
    setText(entry->text.value_or(QString()));
    setStyleSheet(
        QStringLiteral("QLabel { padding: 2px 7px; border-radius: 4px; font-size: 12px; %1 %2 }")
            .arg(background.isValid() ? QStringLiteral("background: %1;").arg(background.name()) : QString(),
                 foreground.isValid() ? QStringLiteral("color: %1;").arg(foreground.name()) : QString()));
}

// ---- ShowItemNumber --------------------------------------------------------------------

ShowItemNumber::ShowItemNumber(ShowItemNumberConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("showItemNumber"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    BlocProvider& provider = BlocProvider::of(parent);
    const show_basic::ItemNumberText shown =
        show_basic::itemNumberText(&provider.unitBloc(), _config.number, _config.amount, _config.unitId,
                                   _config.unitText, _config.showUnit, _config.emptyText, _config.fixedNum);
    _value = shown.value;
    if (shown.withUnit) {
        ShowBasicOptions options;
        options.prefix = shown.text;
        options.style = _config.style;
        _unit = new ShowUnit(_config.unitId, options, this);
        row->addWidget(_unit);
    } else {
        _plain = new QLabel(shown.text, this);
        showBasicApplyStyle(_plain, _config.style);
        row->addWidget(_plain);
    }
}

QString ShowItemNumber::shownText() const {
    return _unit ? _unit->shownText() : _plain->text();
}

QString ShowItemNumber::tooltipText() const {
    if (!_config.showTooltip || _config.unitText || !_value)
        return {};
    const QStringList lines =
        show_basic::unitChainLines(BlocProvider::of(this).unitBloc(), _config.unitId, *_value);
    if (lines.isEmpty())
        return {};
    return QStringLiteral("ⓘ ") + lines[0] + QStringLiteral("\n\nⓘ ") + lines[1];
}

bool ShowItemNumber::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Built only when it opens.
        const QString tip = tooltipText();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

// ---- ShowPriceInfo ---------------------------------------------------------------------

ShowPriceInfo::ShowPriceInfo(ShowPriceInfoConfig config, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("showPriceInfo"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto add = [&](const QString& text, const QColor& color, int weight) {
        auto* label = new QLabel(text, this);
        label->setAlignment(config.alignment);
        showBasicApplyStyle(label, config.style, color);
        if (weight) {
            QFont font = label->font();
            font.setWeight(QFont::Weight(weight));
            label->setFont(font);
        }
        column->addWidget(label, 0, config.alignment);
        _lines.append(label);
    };
    if (!config.canSeePrice) {
        add(config.noRightText, QColor::fromRgba(0xFF979593), 0);
        return;
    }
    if (!config.price)
        return;
    QString first = NumUtils::DecimalToString(config.price) + QStringLiteral(" ") + config.currency;
    if (config.unitId) {
        BlocProvider& provider = BlocProvider::of(parent);
        const BasicLocalVoPtr unit = provider.unitBloc().get(*config.unitId);
        if (unit && !unit->vname().isEmpty())
            first += QStringLiteral("/") + unit->vname();
    }
    add(first, QColor::fromRgba(0xFF797775), 0);
    const Decimal total = config.total ? config.total->abs() : Decimal(0);
    add(NumUtils::DecimalToString(total) + QStringLiteral(" ") + config.currency, QColor(), 600);
}

QStringList ShowPriceInfo::lines() const {
    QStringList out;
    for (QLabel* label : _lines)
        out.append(label->text());
    return out;
}
