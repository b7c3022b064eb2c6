#include "components/desktop/basic/input_unit_number.h"

#include "components/desktop/basic/master_data_dialogs.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "dao/sys_dao.h"
#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/detached_task.h"
#include "utils/theme_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

// ---- unit_options ----------------------------------------------------------------------

unit_options::Chain unit_options::chain(const LocalUnitBloc& units, const std::optional<QString>& startId,
                                        const std::function<QString(const UnitVo&)>& label) {
    Chain out;
    QSet<QString> seen;
    std::optional<QString> next = startId;
    while (next) {
        if (seen.contains(*next)) {
            out.broken = true;
            break;
        }
        seen.insert(*next);
        const std::shared_ptr<UnitVo> unit = units.unit(next);
        if (!unit) {
            out.missing = next;
            break;
        }
        out.options.append({*next, label(*unit)});
        next = unit->referUnitId;
    }
    return out;
}

QList<unit_options::Option> unit_options::weightUnits(const LocalUnitBloc& units, const QList<Option>& taken,
                                                      const std::function<QString(const UnitVo&)>& label) {
    QList<Option> out;
    for (const BasicLocalVoPtr& record : units.valuesEnabled()) {
        auto unit = std::dynamic_pointer_cast<UnitVo>(record);
        if (!unit || unit->unitType != u"W" || !unit->id)
            continue;
        if (std::any_of(taken.begin(), taken.end(), [&](const Option& o) { return o.id == *unit->id; }))
            continue;
        out.append({*unit->id, label(*unit)});
    }
    return out;
}

// ---- InputUnitNumber2 ------------------------------------------------------------------

InputUnitNumber2::InputUnitNumber2(InputUnitNumberConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("inputUnitNumber"));
    LocalUnitBloc& units = BlocProvider::of(parent).unitBloc();
    _unit = _config.unitId ? _config.unitId : _config.chainUnitId;
    if (!_unit && _config.unitType == u"W") {
        const std::shared_ptr<UnitVo> weight = units.defaultWeightVo();
        _unit = weight ? weight->id : std::nullopt;
    }
    _amount = _config.amount;
    if (_config.compareUnitId && _config.chainUnitId)
        _typeMatch = units.compareUnitType(_config.compareUnitId, _config.chainUnitId);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->setAlignment(Qt::AlignTop);
    buildNumberBox();
    auto* unitColumn = new QVBoxLayout();
    unitColumn->setContentsMargins(0, 0, 0, 0);
    unitColumn->setSpacing(2);
    _unitBox = new WorkspaceComboBox(this);
    _unitBox->setObjectName(QStringLiteral("inputUnitNumberUnit"));
    _unitBox->setFixedHeight(34);
    _unitBox->setMinimumWidth(_config.unitType == u"W" ? 50 : 90);
    if (_config.unitExpanded)
        _unitBox->setFixedWidth(140);
    _unitBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(_unitBox, &QComboBox::activated, this, [this](int index) {
        if (_filling || index < 0)
            return;
        _unit = _unitBox->itemData(index).toString();
        report();
    });
    unitColumn->addWidget(_unitBox);
    if (hasValidator())
        unitColumn->addSpacing(20);
    row->addLayout(unitColumn);
    connect(&units, &LocalBLoC::changed, this, [this] { rebuildOptions(); });
    rebuildOptions();

    // The form learns the defaulted unit even when the user touches nothing.
    QPointer<InputUnitNumber2> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->report();
        },
        Qt::QueuedConnection);
}

DecimalBox* InputUnitNumber2::numberBox() const {
    return _formBox ? _formBox->box() : _box;
}

QString InputUnitNumber2::validateAmount(const std::optional<Decimal>& amount, bool notZero) {
    if (!amount)
        return QStringLiteral("此字段为必填项");
    if (notZero && amount->isZero())
        return QStringLiteral("此字段不能为0");
    return {};
}

QString InputUnitNumber2::validateAmount(const std::optional<Decimal>& amount, bool required, bool notZero,
                                         bool notNegative) {
    if (!amount)
        return required ? QStringLiteral("此字段为必填项") : QString();
    if (notNegative && amount->isNegative())
        return QStringLiteral("请输入大于0的数量");
    return validateAmount(amount, notZero);
}

void InputUnitNumber2::buildNumberBox() {
    const bool mismatch = !_typeMatch;
    const QString placeholder = mismatch ? QStringLiteral("单位类型不符") : _config.placeholder;
    const QColor placeholderColor = mismatch ? QColor(Qt::red) : QColor(0, 0, 0, 100);
    const std::optional<Decimal> shown = mismatch ? std::nullopt : _amount;
    const bool readOnly = _config.readOnly || mismatch;
    auto onChanged = [this](const std::optional<Decimal>& value) {
        _amount = value;
        report();
    };
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (hasValidator()) {
        DecimalFormBox::Config c;
        c.value = shown;
        c.onChanged = onChanged;
        c.placeholder = placeholder;
        c.placeholderColor = placeholderColor;
        c.readOnly = readOnly;
        const bool notZero = _config.notZero;
        const bool required = _config.isRequired || notZero;
        const bool notNegative = _config.notNegative;
        c.validator = [required, notZero, notNegative](const std::optional<Decimal>& v) {
            return validateAmount(v, required, notZero, notNegative);
        };
        if (_formBox) {
            _formBox->setConfig(std::move(c));
            return;
        }
        _formBox = new DecimalFormBox(std::move(c), this);
        row->addWidget(_formBox, 1);
        return;
    }
    DecimalBoxConfig c;
    c.value = shown;
    c.onChanged = onChanged;
    c.spinButtonPlacement = SpinButtonPlacement::none;
    c.precision = 6;
    c.placeholder = placeholder;
    c.placeholderColor = placeholderColor;
    c.readOnly = readOnly;
    if (_box) {
        _box->setConfig(std::move(c));
        return;
    }
    _box = new DecimalBox(std::move(c), this);
    row->addWidget(_box, 1);
}

void InputUnitNumber2::rebuildOptions() {
    BlocProvider& provider = BlocProvider::of(this);
    LocalUnitBloc& units = provider.unitBloc();
    _options.clear();
    _chainBroken = false;
    if (_config.chainUnitId) {
        const unit_options::Chain chain =
            unit_options::chain(units, _config.chainUnitId, [](const UnitVo& u) { return u.vname(); });
        _options = chain.options;
        _chainBroken = chain.broken;
        if (chain.missing) {
            // Resolved from history and published into the dictionary, which rebuilds us.
            startDetached(SysDao::localCheckOne(provider, *chain.missing));
        }
    } else if (_config.unitType) {
        _options =
            unit_options::weightUnits(units, {}, [](const UnitVo& u) { return u.name.value_or(QString()); });
    }
    _filling = true;
    _unitBox->clear();
    for (const unit_options::Option& option : _options)
        _unitBox->addItem(option.label, option.id);
    _unitBox->setCurrentIndex(_unit ? _unitBox->findData(*_unit) : -1);
    _unitBox->setToolTip(_chainBroken ? QStringLiteral("单位换算链循环引用，请检查单位设置") : QString());
    _unitBox->setProperty("chainBroken", _chainBroken);
    _filling = false;
}

void InputUnitNumber2::report() {
    if (!_config.onChanged)
        return;
    _config.onChanged(_typeMatch ? _amount : std::nullopt, _unit);
}

void InputUnitNumber2::setConfig(InputUnitNumberConfig config) {
    const InputUnitNumberConfig old = std::move(_config);
    _config = std::move(config);
    _amount = _config.amount;
    if (_config.unitId && _config.unitId != old.unitId)
        _unit = _config.unitId;
    buildNumberBox();
    rebuildOptions();
}

// ---- ShowUnitChain ---------------------------------------------------------------------

ShowUnitChain::ShowUnitChain(std::optional<QString> id, std::optional<TextStyle> style, QWidget* parent)
    : ShowBasic(
          QStringLiteral("unit"), std::move(id),
          [&] {
              ShowBasicOptions o;
              o.style = style;
              return o;
          }(),
          parent) {
    refreshView();
}

QString ShowUnitChain::chainText(const LocalUnitBloc& units, const UnitVo& unit) {
    if (!show_basic::isDerivedBaseUnit(unit))
        return {};
    const auto name = [](const UnitVo& u) { return u.name.value_or(QString()); };
    QString chain;
    std::shared_ptr<UnitVo> refer = units.unit(unit.referUnitId);
    if (refer)
        chain =
            QStringLiteral("1") + name(unit) + QStringLiteral("=") + unit.quantity->toString() + name(*refer);
    for (int step = 0; step < 6 && refer && refer->referUnitId; ++step) {
        chain += QStringLiteral(",1") + name(*refer) + QStringLiteral("=") +
                 refer->quantity.value_or(Decimal(1)).toString();
        refer = units.unit(refer->referUnitId);
        if (refer)
            chain += name(*refer);
    }
    return chain;
}

void ShowUnitChain::buildWidget(const BasicLocalVoPtr& record) {
    auto unit = std::dynamic_pointer_cast<UnitVo>(record);
    auto* units = qobject_cast<LocalUnitBloc*>(dictionary());
    const QString chain = unit && units ? chainText(*units, *unit) : QString();
    if (chain.isEmpty()) {
        setTextFormat(Qt::PlainText);
        setText(record ? record->vname() : QString());
        return;
    }
    const double size =
        options().style && options().style->font.pixelSize() > 0 ? options().style->font.pixelSize() : 14;
    setTextFormat(Qt::RichText);
    setText(unit->name.value_or(QString()).toHtmlEscaped() +
            QStringLiteral("<span style=\"font-size:%1px\">&nbsp;&nbsp;(").arg(size * 0.85) +
            chain.toHtmlEscaped() + QStringLiteral(")</span>"));
}

// ---- SelectUnit ------------------------------------------------------------------------

SelectUnit::SelectUnit(SelectUnitOptions config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("selectUnit"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _picker = new SelectLocal(localConfig(), this);
    row->addWidget(_picker);
}

void SelectUnit::setConfig(SelectUnitOptions config) {
    _config = std::move(config);
    _picker->setConfig(localConfig());
}

SelectLocalConfig SelectUnit::localConfig() {
    SelectLocalConfig c;
    BlocProvider& provider = BlocProvider::of(this);
    LocalUnitBloc* units = &provider.unitBloc();
    c.localBLoC = units;
    c.value = _config.value;
    c.isRequired = _config.isRequired;
    auto onChanged = _config.onChanged;
    c.onChanged = [onChanged](const BasicLocalVoPtr& r) {
        if (onChanged)
            onChanged(std::dynamic_pointer_cast<UnitVo>(r));
    };
    const QString unitType = _config.unitType;
    c.voTest = [unitType](const BasicLocalVo& r) {
        const auto* unit = dynamic_cast<const UnitVo*>(&r);
        return unit && unit->unitType == unitType;
    };
    c.itemBuilder = [](QWidget* parent, const BasicLocalVoPtr& r) -> QWidget* {
        return new ShowUnitChain(r->id, ThemeProvider::body(), parent);
    };
    MasterDataDialogs* dialogs = _config.dialogs;
    if (!dialogs)
        return c;
    QPointer<SelectUnit> self(this);
    const bool mayWrite =
        master_data_rights::userHolds(this, master_data_rights::writeRight(QStringLiteral("unit")));
    if (mayWrite && _config.allowAdd) {
        c.onCreate = [self, dialogs, units, unitType](QString typed) -> QCoro::Task<BasicLocalVoPtr> {
            auto unit = std::make_shared<UnitVo>();
            unit->name = typed;
            unit->unitType = unitType;
            const QString ns = QStringLiteral("unit");
            BasicLocalVoPtr saved = co_await dialogs->openEditor(self, ns, unit);
            if (!saved || !saved->id || !self)
                co_return BasicLocalVoPtr();
            units->add(saved);
            co_return saved;
        };
    }
    if (mayWrite) {
        c.onEdit = [self, dialogs, units](BasicLocalVoPtr chosen) -> QCoro::Task<BasicLocalVoPtr> {
            const QString ns = QStringLiteral("unit");
            BasicLocalVoPtr saved = co_await dialogs->openEditor(self, ns, chosen);
            if (!saved || !saved->id || !self)
                co_return BasicLocalVoPtr();
            units->add(saved);
            co_return saved;
        };
    }
    if (master_data_rights::userHolds(this, master_data_rights::readRight(QStringLiteral("unit")))) {
        c.onMore = [self, dialogs] {
            if (self)
                dialogs->openList(self, QStringLiteral("unit"), 0.7);
        };
    }
    return c;
}
