#include "components/desktop/basic/select_master_data.h"

#include "components/common/select_machine_rules/select_machine_rules.h"
#include "components/desktop/basic/master_data_dialogs.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "dao/common_dao.h"
#include "model/basic/local/attri_val_vo.h"
#include "model/basic/local/employe_vo.h"
#include "model/basic/local/machine_vo.h"
#include "model/basic/local/managed_area_vo.h"
#include "model/basic/local/process_template_vo.h"
#include "model/basic/local/shelf_vo.h"
#include "model/basic/local/tooling_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"
#include "utils/info_utils.h"
#include "utils/theme_provider.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <algorithm>

namespace {

bool selectMasterDataMultipleKind(const QString& ns) {
    return ns == u"tooling";
}

// Kinds that are always required, or never.
std::optional<bool> selectMasterDataFixedRequired(const QString& ns) {
    static const QStringList always{QStringLiteral("factoryArea"), QStringLiteral("partner"),
                                    QStringLiteral("series")};
    static const QStringList never{QStringLiteral("attriVal"),        QStringLiteral("team"),
                                   QStringLiteral("materialSeries"),  QStringLiteral("materialType"),
                                   QStringLiteral("employeType"),     QStringLiteral("shelf"),
                                   QStringLiteral("tooling"),         QStringLiteral("user"),
                                   QStringLiteral("processTemplate"), QStringLiteral("machine")};
    if (always.contains(ns))
        return true;
    if (never.contains(ns))
        return false;
    return std::nullopt;
}

// Kinds whose typed name opens the add dialog with a new record.
bool selectMasterDataCreatesByDialog(const QString& ns) {
    static const QStringList kinds{QStringLiteral("employe"),         QStringLiteral("machineType"),
                                   QStringLiteral("processTemplate"), QStringLiteral("shelf"),
                                   QStringLiteral("tooling"),         QStringLiteral("machine")};
    return kinds.contains(ns);
}

QWidget* selectMasterDataMachineLabel(QWidget* parent, const BasicLocalVoPtr& record,
                                      const std::optional<QString>& currentArea) {
    auto machine = std::dynamic_pointer_cast<MachineVo>(record);
    if (!machine)
        return new QWidget(parent);
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* name = new QLabel(machine->name.value_or(QString()), row);
    name->setObjectName(QStringLiteral("machineName"));
    layout->addWidget(name, 1);
    LocalBLoC* areas = BlocProvider::of(parent).local(QStringLiteral("managedArea"));
    const QString badgeText = machineAssignAreaLabel(
        *machine, [areas](const QString& id) { return areas ? areas->getVoName(id) : QString(); });
    auto* badge = new QLabel(badgeText, row);
    badge->setObjectName(QStringLiteral("machineAreaBadge"));
    badge->setMaximumWidth(90);
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    const bool highlighted = machineIsInCurrentManagedArea(*machine, currentArea);
    badge->setProperty("highlighted", highlighted);
    badge->setStyleSheet(highlighted
                             ? QStringLiteral("QLabel { background: rgba(0,120,212,0.12); color: #0078D4;"
                                              " border-radius: 4px; padding: 2px 4px; font-size: 12px; }")
                             : QStringLiteral("QLabel { background: rgba(50,49,48,0.12); color: #605E5C;"
                                              " border-radius: 4px; padding: 2px 4px; font-size: 12px; }"));
    badge->setText(badge->fontMetrics().elidedText(badgeText, Qt::ElideRight, 82));
    layout->addWidget(badge, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

// ---- select_master_data ----------------------------------------------------------------

QString select_master_data::insertPath(const QString& ns) {
    static const QHash<QString, QString> paths{
        {QStringLiteral("attribute"), QStringLiteral("basic/attribute/w/insert.do")},
        {QStringLiteral("attriVal"), QStringLiteral("basic/attriVal/w/insert.do")},
        {QStringLiteral("customer"), QStringLiteral("basic/customer/w/insert.do")},
        {QStringLiteral("employeType"), QStringLiteral("basic/employe_type/w/insert.do")},
        {QStringLiteral("factoryArea"), QStringLiteral("basic/factory_area/w/insert.do")},
        {QStringLiteral("managedArea"), QStringLiteral("basic/managed_area/w/insert.do")},
        {QStringLiteral("materialSeries"), QStringLiteral("basic/materialSeries/w/insert.do")},
        {QStringLiteral("materialType"), QStringLiteral("basic/materialType/w/insert.do")},
        {QStringLiteral("partner"), QStringLiteral("basic/partner/w/insert.do")},
        {QStringLiteral("series"), QStringLiteral("basic/series/w/insert.do")},
        {QStringLiteral("supplier"), QStringLiteral("basic/supplier/w/insert.do")},
        {QStringLiteral("team"), QStringLiteral("basic/team/w/insert.do")},
    };
    return paths.value(ns);
}

bool select_master_data::employeMatches(const BasicLocalVo& record, const std::optional<QString>& employeType,
                                        const std::optional<QStringList>& employeTypes,
                                        const std::optional<QString>& team) {
    const auto* employe = dynamic_cast<const EmployeVo*>(&record);
    if (!employe)
        return false;
    const std::vector<QString> own = employe->employeTypes.value_or(std::vector<QString>());
    const auto has = [&](const QString& id) { return std::find(own.begin(), own.end(), id) != own.end(); };
    for (const QString& id : employeTypes.value_or(QStringList()))
        if (!has(id))
            return false;
    if (team && employe->teamId != team)
        return false;
    return !employeType || has(*employeType);
}

bool select_master_data::shelfMatches(const BasicLocalVo& record, const std::optional<QString>& warehsId) {
    const auto* shelf = dynamic_cast<const ShelfVo*>(&record);
    return shelf && (!shelf->warehsId || shelf->warehsId == warehsId);
}

QString select_master_data::toolingTooltip(const BasicLocalVo& record) {
    const auto* tooling = dynamic_cast<const ToolingVo*>(&record);
    if (!tooling)
        return record.vname();
    QStringList types;
    for (const MachineTypeVo& type : tooling->compatibleMachineTypes.value_or(std::vector<MachineTypeVo>()))
        types.append(type.name && !type.name->isEmpty() ? *type.name : type.id.value_or(QString()));
    return QStringList{tooling->name.value_or(QString()),
                       types.isEmpty() ? QStringLiteral("无额外机型限制") : types.join(QStringLiteral("、")),
                       tooling->disassemblyRequired.value_or(false) ? QStringLiteral("需要拆卸")
                                                                    : QStringLiteral("加工完成释放")}
        .join(QStringLiteral(" · "));
}

// ---- SelectMasterData ------------------------------------------------------------------

SelectMasterData::SelectMasterData(QString ns, SelectMasterDataConfig config, QWidget* parent)
    : QWidget(parent), _ns(std::move(ns)), _config(std::move(config)) {
    setObjectName(QStringLiteral("select_") + _ns);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _picker = new SelectLocal(localConfig(), _config.clock ? *_config.clock : AppClock::system(), this);
    row->addWidget(_picker);
}

void SelectMasterData::setConfig(SelectMasterDataConfig config) {
    _config = std::move(config);
    _picker->setConfig(localConfig());
}

QCoro::Task<BasicLocalVoPtr> SelectMasterData::createDirect(QString typed) {
    QPointer<SelectMasterData> self(this);
    JsonObject json{{QStringLiteral("name"), JsonValue(typed)}};
    if (_ns == u"attriVal") {
        const std::optional<QString> attriId = _config.attriIdGetter ? _config.attriIdGetter() : std::nullopt;
        if (!attriId) {
            InfoUtils::warning(QStringLiteral("请先选择所需的属性，然后输入相应的属性值。"));
            co_return BasicLocalVoPtr();
        }
        json.insert(QStringLiteral("attriId"), JsonValue(*attriId));
    }
    if (_ns == u"managedArea")
        json.insert(QStringLiteral("type"), JsonValue(_config.areaType.value_or(QStringLiteral("H"))));
    const BasicLocalVoPtr record = BasicLocalVo::fromJsonByNamespace(_ns, JsonValue(std::move(json)));
    const QString path = select_master_data::insertPath(_ns);
    const QString ns = _ns;
    LocalBLoC* dictionary = BlocProvider::of(this).local(_ns);
    std::function<QCoro::Task<BasicLocalVoPtr>()> request = [path, ns,
                                                             record]() -> QCoro::Task<BasicLocalVoPtr> {
        co_return co_await CommonDao::insertBasicVo(path, ns, *record);
    };
    BasicLocalVoPtr stored =
        co_await executeWorkspaceControlRequest<BasicLocalVoPtr>(this, std::move(request));
    if (!stored || !stored->id)
        co_return BasicLocalVoPtr();
    if (dictionary)
        dictionary->add(stored);
    co_return stored;
}

SelectLocalConfig SelectMasterData::localConfig() {
    BlocProvider& provider = BlocProvider::of(this);
    LocalBLoC* dictionary = provider.local(_ns);
    SelectLocalConfig c;
    c.localBLoC = dictionary;
    const bool multipleOnly = selectMasterDataMultipleKind(_ns);
    if (!multipleOnly) {
        c.value = _config.value;
        c.onChanged = _config.onChanged;
    }
    c.values = _config.values;
    c.onMultiChanged = _config.onMultiChanged;
    c.isRequired = selectMasterDataFixedRequired(_ns).value_or(_config.isRequired);
    c.placeholder = _config.placeholder;
    c.prefix = _config.prefix;
    c.maxTags = _config.maxTags;
    c.notifyInitial = _ns == u"item" && _config.notifyInitial;

    // Filters, read from the host's getters each time they run.
    const SelectMasterDataConfig cfg = _config;
    if (_ns == u"managedArea" && (cfg.areaType || cfg.allowedIds)) {
        c.voTest = [cfg](const BasicLocalVo& r) {
            const auto* area = dynamic_cast<const ManagedAreaVo*>(&r);
            return area && (!cfg.areaType || area->type == cfg.areaType) &&
                   (!cfg.allowedIds || (r.id && cfg.allowedIds->contains(*r.id)));
        };
    } else if (_ns == u"employe") {
        c.voTest = [cfg](const BasicLocalVo& r) {
            return select_master_data::employeMatches(
                r, cfg.employeTypeGetter ? cfg.employeTypeGetter() : std::nullopt,
                cfg.employeTypesGetter ? cfg.employeTypesGetter() : std::nullopt,
                cfg.teamGetter ? cfg.teamGetter() : std::nullopt);
        };
    } else if (_ns == u"shelf") {
        c.voTest = [cfg](const BasicLocalVo& r) { return select_master_data::shelfMatches(r, cfg.warehsId); };
    } else if (_ns == u"attriVal") {
        c.voTest = [cfg](const BasicLocalVo& r) {
            const std::optional<QString> attriId = cfg.attriIdGetter ? cfg.attriIdGetter() : std::nullopt;
            const auto* value = dynamic_cast<const AttriValVo*>(&r);
            return attriId && value && value->attriId == attriId && (!cfg.voTest || cfg.voTest(r));
        };
    } else if (_ns == u"machine") {
        c.voTest = [cfg](const BasicLocalVo& r) {
            const auto* machine = dynamic_cast<const MachineVo*>(&r);
            return machine && machinePassesTypeFilters(
                                  *machine, cfg.machineTypeGetter ? cfg.machineTypeGetter() : std::nullopt,
                                  cfg.machineTypesGetter ? cfg.machineTypesGetter() : std::nullopt);
        };
    } else if (_ns == u"item") {
        c.voTest = cfg.voTest;
        if (master_data_rights::isPartnerAccount(this))
            c.items = QList<BasicLocalVoPtr>();
    }

    // Placeholders and row views.
    if (_ns == u"attribute")
        c.placeholder = QStringLiteral("如：颜色");
    if (_ns == u"attriVal" && c.placeholder.isEmpty()) {
        LocalBLoC* attributes = provider.local(QStringLiteral("attribute"));
        c.placeholder =
            attributes && cfg.attriIdGetter ? attributes->getVoName(cfg.attriIdGetter()) : QString();
    }
    if (_ns == u"tooling") {
        c.itemBuilder = [](QWidget* parent, const BasicLocalVoPtr& r) -> QWidget* {
            auto* label = new QLabel(r->name.value_or(QString()), parent);
            label->setToolTip(select_master_data::toolingTooltip(*r));
            return label;
        };
    }
    if (_ns == u"machine") {
        c.itemBuilder = [cfg](QWidget* parent, const BasicLocalVoPtr& r) {
            return selectMasterDataMachineLabel(
                parent, r, cfg.managedAreaGetter ? cfg.managedAreaGetter() : std::nullopt);
        };
    }
    if (_ns == u"processTemplate")
        c.clearable = false;
    if (_ns == u"shelf" || _ns == u"user")
        c.enabled = _config.enabled;
    if (_ns == u"user") {
        c.clearable = _config.enabled;
        c.valueVo = _config.valueVo;
        if (_config.valueVo)
            c.value = _config.valueVo->id;
        c.items = _config.items;
    }

    // Action rows: only for users who hold the kind's rights.
    QPointer<SelectMasterData> self(this);
    const bool mayWrite = master_data_rights::userHolds(this, master_data_rights::writeRight(_ns));
    const bool mayRead = master_data_rights::userHolds(this, master_data_rights::readRight(_ns));
    MasterDataDialogs* dialogs = _config.dialogs;
    const QString ns = _ns;
    const bool createAllowed =
        mayWrite && _ns != u"item" && _ns != u"user" && (_ns != u"managedArea" || _config.canCreate);
    if (createAllowed && !select_master_data::insertPath(_ns).isEmpty()) {
        c.onCreate = [self](QString typed) -> QCoro::Task<BasicLocalVoPtr> {
            if (!self)
                co_return BasicLocalVoPtr();
            co_return co_await self->createDirect(std::move(typed));
        };
    } else if (createAllowed && dialogs && selectMasterDataCreatesByDialog(_ns)) {
        c.onCreate = [self, dialogs, ns, cfg, dictionary](QString typed) -> QCoro::Task<BasicLocalVoPtr> {
            JsonObject json{{QStringLiteral("name"), JsonValue(typed)}};
            if (ns == u"shelf" && cfg.warehsId)
                json.insert(QStringLiteral("warehsId"), JsonValue(*cfg.warehsId));
            if (ns == u"machine") {
                if (cfg.machineTypeGetter)
                    if (const auto type = cfg.machineTypeGetter())
                        json.insert(QStringLiteral("machineTypeId"), JsonValue(*type));
                if (cfg.managedAreaGetter)
                    if (const auto area = cfg.managedAreaGetter())
                        json.insert(QStringLiteral("managedAreaId"), JsonValue(*area));
            }
            if (ns == u"employe") {
                if (cfg.teamGetter)
                    if (const auto team = cfg.teamGetter())
                        json.insert(QStringLiteral("teamId"), JsonValue(*team));
                if (cfg.employeTypeGetter)
                    if (const auto type = cfg.employeTypeGetter())
                        json.insert(QStringLiteral("employeTypes"), JsonValue(JsonArray{JsonValue(*type)}));
            }
            const BasicLocalVoPtr fresh = BasicLocalVo::fromJsonByNamespace(ns, JsonValue(std::move(json)));
            BasicLocalVoPtr saved = co_await dialogs->openEditor(self, ns, fresh);
            if (!saved || !saved->id || !self)
                co_return BasicLocalVoPtr();
            if (dictionary)
                dictionary->add(saved);
            co_return saved;
        };
    }
    bool editAllowed = mayWrite && dialogs && _ns != u"item" && _ns != u"user";
    if (editAllowed && _ns == u"processTemplate" && _config.value && dictionary) {
        auto tmpl = std::dynamic_pointer_cast<ProcessTemplateVo>(dictionary->get(*_config.value));
        editAllowed = !tmpl || !tmpl->systemTmp.value_or(false);
    }
    if (editAllowed) {
        c.onEdit = [self, dialogs, ns, dictionary](BasicLocalVoPtr chosen) -> QCoro::Task<BasicLocalVoPtr> {
            BasicLocalVoPtr saved = co_await dialogs->openEditor(self, ns, chosen);
            if (!saved || !saved->id || !self)
                co_return BasicLocalVoPtr();
            if (dictionary)
                dictionary->add(saved);
            co_return saved;
        };
    }
    if (mayRead && dialogs && !(_ns == u"user" && _config.items)) {
        const double factor = _ns == u"machine" ? 0.8 : 0.7;
        c.onMore = [self, dialogs, ns, factor] {
            if (self)
                dialogs->openList(self, ns, factor);
        };
    }
    return c;
}
