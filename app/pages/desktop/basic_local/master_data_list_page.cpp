#include "pages/desktop/basic_local/master_data_list_page.h"

#include "pages/desktop/table/list_page_frame.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/local/local_master_data_dialogs.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/change_log_view.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "dao/dao_utils.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Quick = MasterDataQuickSearch;
using Column = MasterDataListColumn;

QString masterDataListText(const JsonObject& row, QStringView key) {
    const JsonValue& value = row.value(key);
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    return {};
}

QString masterDataListName(BlocProvider& provider, const QString& ns, const QString& id) {
    LocalBLoC* local = provider.local(ns);
    return local && !id.isEmpty() ? local->getVoName(id) : QString();
}

Column masterDataTextColumn(const QString& label, const char* key, bool dashWhenEmpty = false,
                            bool large = false) {
    const QString k = QString::fromUtf8(key);
    return {label,
            0,
            large,
            [k, dashWhenEmpty](const JsonObject& row, BlocProvider&) {
                const QString text = masterDataListText(row, k);
                return text.isEmpty() && dashWhenEmpty ? QStringLiteral("-") : text;
            },
            {}};
}

Column masterDataLocalColumn(const QString& label, const char* key, const char* ns) {
    const QString k = QString::fromUtf8(key);
    const QString n = QString::fromUtf8(ns);
    return {label,
            0,
            false,
            [k, n](const JsonObject& row, BlocProvider& provider) {
                return masterDataListName(provider, n, masterDataListText(row, k));
            },
            {}};
}

Column masterDataDicColumn(const QString& label, const char* key, const char* type, int width = 0) {
    const QString k = QString::fromUtf8(key);
    const QString t = QString::fromUtf8(type);
    return {label, width, false, {}, [k, t](const JsonObject& row, QWidget* parent) -> QWidget* {
                const QString code = masterDataListText(row, k);
                return new ShowDic(t, code.isEmpty() ? std::nullopt : std::optional<QString>(code), false, {},
                                   parent);
            }};
}

QWidget* masterDataCreator(const JsonObject& row, bool badge, QWidget* parent) {
    const QString id = masterDataListText(row, u"createUserId");
    std::optional<bool> ai;
    if (badge && row.value(u"createByAi").isBool())
        ai = row.value(u"createByAi").toBool();
    ShowBasicOptions options;
    options.style = AppTextStyles::caption();
    return new ShowUser(id.isEmpty() ? std::nullopt : std::optional<QString>(id), ai, options, parent);
}

Column masterDataCreatorColumn(int width = 0) {
    return {QStringLiteral("创建者"), width, false, {}, [](const JsonObject& row, QWidget* parent) {
                return masterDataCreator(row, true, parent);
            }};
}

Column masterDataDateColumn(const QString& label = QStringLiteral("创建日期"), int width = 0) {
    Column c = masterDataTextColumn(label, "createDate");
    c.fixedWidth = width;
    return c;
}

Column masterDataCreationInfoColumn(bool badge = true) {
    return {QStringLiteral("创建信息"),
            0,
            false,
            {},
            [badge](const JsonObject& row, QWidget* parent) -> QWidget* {
                auto* box = new QWidget(parent);
                auto* lines = new QVBoxLayout(box);
                lines->setContentsMargins(0, 2, 0, 2);
                lines->setSpacing(0);
                lines->addWidget(masterDataCreator(row, badge, box));
                auto* date = new QLabel(masterDataListText(row, u"createDate"), box);
                date->setStyleSheet(QStringLiteral("color: #FF8A8F98; font-size: 12px;"));
                lines->addWidget(date);
                return box;
            }};
}

Column masterDataStatusColumn(int width = 100) {
    return masterDataDicColumn(QStringLiteral("状态"), "sts", "common_sts", width);
}

// A strip of small framed names with their list as tooltip, or a grey "-".
QWidget* masterDataChips(const QStringList& names, const QString& none, const QString& tooltipSeparator,
                         QWidget* parent) {
    if (names.isEmpty()) {
        auto* empty = new QLabel(none, parent);
        empty->setStyleSheet(QStringLiteral("color: #FFB0B4BA;"));
        return empty;
    }
    auto* strip = new QWidget(parent);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const QString& name : names) {
        auto* chip = new QLabel(name, strip);
        chip->setFixedHeight(22);
        chip->setStyleSheet(
            QStringLiteral("border: 1px solid #FFD1D5DB; border-radius: 4px; padding: 0px 6px; color: "
                           "#FF4B5563; font-size: 12px;"));
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    row->addStretch();
    strip->setToolTip(tooltipSeparator.isEmpty() ? names.join(QStringLiteral(" | "))
                                                 : names.join(tooltipSeparator));
    return strip;
}

Column masterDataChipsColumn(const QString& label, const char* key, const char* ns) {
    const QString k = QString::fromUtf8(key);
    const QString n = QString::fromUtf8(ns);
    return {label, 0, false, {}, [k, n](const JsonObject& row, QWidget* parent) {
                BlocProvider& provider = BlocProvider::of(parent);
                const QStringList names = master_data_list::chipNames(
                    row.value(k), [&](const QString& id) { return masterDataListName(provider, n, id); });
                return masterDataChips(names, QStringLiteral("-"), {}, parent);
            }};
}

QList<Column> masterDataCommonTail() {
    return {masterDataCreatorColumn(), masterDataDateColumn(), masterDataStatusColumn()};
}

MasterDataListDefinition masterDataSpec(const char* screen, const char* ns, const char* listPath,
                                        const char* right, const char* create, const char* what) {
    MasterDataListDefinition s;
    s.screen = QString::fromUtf8(screen);
    s.ns = QString::fromUtf8(ns);
    s.listPath = QString::fromUtf8(listPath);
    s.readRight = QString::fromUtf8(right);
    s.createText = QString::fromUtf8(create);
    s.disableAsk = QStringLiteral("是否禁用该") + QString::fromUtf8(what) + QStringLiteral("？");
    s.enableAsk = QStringLiteral("是否重新启用该") + QString::fromUtf8(what) + QStringLiteral("？");
    s.conditions = [] { return master_data_list::commonConditions(); };
    return s;
}

Quick masterDataNameSearch(const char* label, const char* hint) {
    return {Quick::Kind::text,
            QStringLiteral("like#name#3"),
            QString::fromUtf8(label),
            QString::fromUtf8(hint),
            {}};
}

Column masterDataCounterpartyContact() {
    return {QStringLiteral("内部对接用户"),
            0,
            false,
            [](const JsonObject& row, BlocProvider&) { return master_data_list::internalContactText(row); },
            {}};
}

QList<MasterDataListDefinition> masterDataSpecs() {
    QList<MasterDataListDefinition> out;
    const auto add = [&out](MasterDataListDefinition s) { out.append(std::move(s)); };

    MasterDataListDefinition attri = masterDataSpec(
        "AttriListPage", "attribute", "basic/attribute/r/list.ajax", "basic_attri_r", "创建变体", "变体属性");
    attri.takesSnapshot = false;
    attri.quickSearch = {masterDataNameSearch("属性名称", "属性名称查询")};
    attri.columns = {
        masterDataTextColumn(QStringLiteral("属性名称"), "name"),
        {QStringLiteral("属性值"), 0, true, {}, [](const JsonObject& row, QWidget* parent) {
             QStringList names;
             const JsonValue& values = row.value(u"attriValList");
             if (values.isArray()) {
                 for (const JsonValue& v : values.toArray()) {
                     if (v[u"sts"] == JsonValue("Y"))
                         names << (v[u"name"].isString() ? v[u"name"].toString() : QStringLiteral("未知"));
                 }
             }
             return masterDataChips(names, QStringLiteral("无"), QStringLiteral(" |"), parent);
         }}};
    attri.columns += masterDataCommonTail();
    add(attri);

    MasterDataListDefinition attrival =
        masterDataSpec("AttrivalListPage", "attriVal", "basic/attriVal/r/list.ajax", "basic_attri_val_r",
                       "创建变体值", "变体值");
    attrival.takesSnapshot = false;
    attrival.quickSearch = {{Quick::Kind::local, QStringLiteral("simple#attriId"), QStringLiteral("变体属性"),
                             QStringLiteral("变体属性查询"), QStringLiteral("attribute")},
                            masterDataNameSearch("变体值", "变体值查询")};
    attrival.columns = {masterDataLocalColumn(QStringLiteral("变体属性"), "attriId", "attribute"),
                        masterDataTextColumn(QStringLiteral("变体值"), "name")};
    attrival.columns += masterDataCommonTail();
    add(attrival);

    MasterDataListDefinition customer = masterDataSpec(
        "CustomerListPage", "customer", "basic/customer/r/list.ajax", "basic_customer_r", "创建客户", "客户");
    customer.quickSearch = {masterDataNameSearch("客户", "客户名称查询")};
    customer.columns = {masterDataTextColumn(QStringLiteral("客户名称"), "name"),
                        masterDataCounterpartyContact()};
    customer.columns += masterDataCommonTail();
    customer.changeLog = true;
    add(customer);

    for (const auto& [screen, ns, path, right, create, what, label, hint, head] :
         {std::tuple{"PartnerListPage", "partner", "basic/partner/r/list.ajax", "basic_partner_r",
                     "创建加工商", "加工商", "加工商", "加工商名称查询", "加工商名称"},
          std::tuple{"SupplierListPage", "supplier", "basic/supplier/r/list.ajax", "basic_supplier_r",
                     "创建供应商", "供应商", "供应商", "供应商名称查询", "供应商名称"}}) {
        MasterDataListDefinition s = masterDataSpec(screen, ns, path, right, create, what);
        s.quickSearch = {masterDataNameSearch(label, hint)};
        s.columns = {masterDataTextColumn(QString::fromUtf8(head), "name"), masterDataCounterpartyContact(),
                     masterDataLocalColumn(QStringLiteral("关联用户"), "relationUserId", "user")};
        s.columns += masterDataCommonTail();
        add(s);
    }

    MasterDataListDefinition employe = masterDataSpec(
        "EmployeListPage", "employe", "basic/employe/r/list.ajax", "basic_employe_r", "创建员工", "员工");
    employe.quickSearch = {masterDataNameSearch("员工", "员工名称查询"),
                           {Quick::Kind::local, QStringLiteral("simple#teamId"), QStringLiteral("工作组"),
                            QStringLiteral("工作组查询"), QStringLiteral("team")},
                           // This key goes without an operator prefix.
                           {Quick::Kind::local, QStringLiteral("employeTypeId"), QStringLiteral("员工类型"),
                            QStringLiteral("员工类型查询"), QStringLiteral("employeType")}};
    employe.columns = {masterDataTextColumn(QStringLiteral("员工名称"), "name"),
                       masterDataChipsColumn(QStringLiteral("员工类型"), "employeTypes", "employeType"),
                       masterDataLocalColumn(QStringLiteral("所属工作组"), "teamId", "team"),
                       masterDataLocalColumn(QStringLiteral("关联用户"), "relationUserId", "user"),
                       masterDataCreationInfoColumn(),
                       masterDataStatusColumn()};
    add(employe);

    for (const auto& [screen, ns, path, right, create, what, label, hint, head] :
         {std::tuple{"EmployeTypeListPage", "employeType", "basic/employe_type/r/list.ajax",
                     "basic_employe_type", "创建员工类型", "员工", "员工类型", "员工类型名称查询",
                     "员工类型名称"},
          std::tuple{"ItemSeriesListPage", "series", "basic/series/r/list.ajax", "basic_series_r",
                     "创建产品系列", "产品系列", "系列", "产品系列查询", "产品系列名称"},
          std::tuple{"MaterialSeriesListPage", "materialSeries", "basic/materialSeries/r/list.ajax",
                     "basic_material_series_r", "创建物料材质", "物料材质", "材质", "材质名称查询",
                     "物料材质"},
          std::tuple{"MaterialTypeListPage", "materialType", "basic/materialType/r/list.ajax",
                     "basic_material_type_r", "创建物料类型", "物料类型", "类型", "类型名称查询", "物料类型"},
          std::tuple{"TeamListPage", "team", "basic/team/r/list.ajax", "basic_team_r", "创建工作组", "工作组",
                     "工作组", "工作组名称查询", "工作组名称"}}) {
        MasterDataListDefinition s = masterDataSpec(screen, ns, path, right, create, what);
        s.quickSearch = {masterDataNameSearch(label, hint)};
        s.columns = {masterDataTextColumn(QString::fromUtf8(head), "name")};
        s.columns += masterDataCommonTail();
        add(s);
    }

    MasterDataListDefinition factory =
        masterDataSpec("FactoryAreaListPage", "factoryArea", "basic/factory_area/r/list.ajax",
                       "basic_factory_area_r", "创建厂区", "厂区");
    factory.quickSearch = {masterDataNameSearch("厂区", "厂区名称查询")};
    factory.columns = {masterDataTextColumn(QStringLiteral("厂区名称"), "name"),
                       masterDataTextColumn(QStringLiteral("排序"), "orderby")};
    factory.columns[1].fixedWidth = 80;
    factory.columns += masterDataCommonTail();
    add(factory);

    MasterDataListDefinition machine = masterDataSpec(
        "MachineListPage", "machine", "basic/machine/r/list.ajax", "basic_machine_r", "创建设备", "设备");
    machine.takesSnapshot = false;
    machine.conditions = [] { return master_data_list::machineConditions(); };
    machine.quickSearch = {
        {Quick::Kind::text,
         QStringLiteral("like#name#3"),
         QStringLiteral("设备"),
         QStringLiteral("设备名称查询"),
         {}},
        {Quick::Kind::local, QStringLiteral("simple#factoryAreaId"), QStringLiteral("所在厂区"),
         QStringLiteral("厂区查询"), QStringLiteral("factoryArea")},
        {Quick::Kind::local, QStringLiteral("simple#managedAreaId"), QStringLiteral("所在辖区"),
         QStringLiteral("辖区查询"), QStringLiteral("managedArea")}};
    Column machineType = masterDataLocalColumn(QStringLiteral("设备类型"), "machineTypeId", "machineType");
    machine.columns = {masterDataTextColumn(QStringLiteral("设备编码"), "name"),
                       masterDataLocalColumn(QStringLiteral("所在厂区"), "factoryAreaId", "factoryArea"),
                       masterDataLocalColumn(QStringLiteral("所在辖区"), "managedAreaId", "managedArea"),
                       machineType,
                       masterDataTextColumn(QStringLiteral("设备型号"), "modelNumber", true),
                       masterDataTextColumn(QStringLiteral("位置"), "location", true),
                       masterDataChipsColumn(QStringLiteral("关联用户"), "relationUsers", "user"),
                       masterDataTextColumn(QStringLiteral("备注"), "memo", true),
                       masterDataCreationInfoColumn(),
                       masterDataStatusColumn()};
    add(machine);

    MasterDataListDefinition machineTypes =
        masterDataSpec("MachineTypeListPage", "machineType", "basic/machine_type/r/list.ajax",
                       "basic_machine_type_r", "添加设备类型", "设备类型");
    machineTypes.quickSearch = {masterDataNameSearch("类型名称", "输入设备类型名称查询")};
    machineTypes.columns = {masterDataTextColumn(QStringLiteral("设备类型名称"), "name"),
                            masterDataCreationInfoColumn(), masterDataStatusColumn()};
    add(machineTypes);

    MasterDataListDefinition managed =
        masterDataSpec("ManagedAreaListPage", "managedArea", "basic/managed_area/r/list.ajax",
                       "basic_manager_area_r", "创建辖区", "辖区");
    managed.quickSearch = {
        {Quick::Kind::dictionary, QStringLiteral("simple#type"), QStringLiteral("辖区类型"),
         QStringLiteral("类型查询"), QStringLiteral("basic_manage_area_type")},
        masterDataNameSearch("辖区", "辖区名称查询"),
        {Quick::Kind::local, QStringLiteral("simple#managerId"), QStringLiteral("负责人"),
         QStringLiteral("负责人查询"), QStringLiteral("user")}};
    managed.columns = {masterDataTextColumn(QStringLiteral("辖区名称"), "name"),
                       masterDataDicColumn(QStringLiteral("辖区类型"), "type", "basic_manage_area_type"),
                       masterDataLocalColumn(QStringLiteral("负责人"), "managerId", "user"),
                       masterDataChipsColumn(QStringLiteral("协同管理人"), "coManagerIds", "user"),
                       masterDataCreationInfoColumn(),
                       masterDataStatusColumn()};
    add(managed);

    MasterDataListDefinition templates =
        masterDataSpec("ProcessTemplateListPage", "processTemplate", "basic/process_template/r/list.ajax",
                       "basic_process_temp_r", "创建工艺模板", "工艺模板");
    templates.quickSearch = {masterDataNameSearch("模板", "模板名称查询")};
    templates.columns = {masterDataTextColumn(QStringLiteral("模板名称"), "name"),
                         masterDataTextColumn(QStringLiteral("版本号"), "versionCode"),
                         masterDataCreatorColumn(), masterDataDateColumn(QStringLiteral("修改日期")),
                         masterDataStatusColumn()};
    templates.editNeedsEnabled = true;
    add(templates);

    MasterDataListDefinition shelf = masterDataSpec("ShelfListPage", "shelf", "basic/shelf/r/list.ajax",
                                                    "basic_shelf_r", "创建库位", "库位");
    shelf.takesSnapshot = false;
    shelf.quickSearch = {{Quick::Kind::local, QStringLiteral("simple#warehsId"), QStringLiteral("辖区"),
                          QStringLiteral("辖区查询"), QStringLiteral("managedArea")},
                         masterDataNameSearch("库位", "库位名称查询")};
    shelf.columns = {masterDataLocalColumn(QStringLiteral("所属厂区地段"), "factoryAreaId", "factoryArea"),
                     masterDataTextColumn(QStringLiteral("库位名称"), "name"),
                     masterDataLocalColumn(QStringLiteral("辖区"), "warehsId", "managedArea")};
    shelf.columns += masterDataCommonTail();
    add(shelf);

    MasterDataListDefinition tooling = masterDataSpec(
        "ToolingListPage", "tooling", "basic/tooling/r/list.ajax", "basic_tooling_r", "添加工装", "工装");
    tooling.takesSnapshot = false;
    tooling.writeGatesEverything = true;
    tooling.conditions = [] { return master_data_list::commonConditions(false); };
    tooling.quickSearch = {masterDataNameSearch("工装名称", "输入工装名称查询")};
    tooling.columns = {masterDataTextColumn(QStringLiteral("工装名称"), "name"),
                       {QStringLiteral("兼容设备类型"),
                        0,
                        false,
                        [](const JsonObject& row, BlocProvider&) {
                            const JsonValue& types = row.value(u"compatibleMachineTypes");
                            if (!types.isArray() || types.toArray().size() == 0)
                                return QStringLiteral("无额外限制");
                            QStringList names;
                            for (const JsonValue& t : types.toArray())
                                names << (t[u"name"].isString() && !t[u"name"].toString().isEmpty()
                                              ? t[u"name"].toString()
                                              : QStringLiteral("未知设备类型"));
                            return names.join(QStringLiteral("、"));
                        },
                        {}},
                       {QStringLiteral("释放方式"),
                        0,
                        false,
                        [](const JsonObject& row, BlocProvider&) {
                            return row.value(u"disassemblyRequired") == JsonValue(true)
                                       ? QStringLiteral("需要拆卸")
                                       : QStringLiteral("完成释放（默认）");
                        },
                        {}},
                       masterDataCreationInfoColumn(false),
                       masterDataStatusColumn()};
    add(tooling);

    MasterDataListDefinition unit =
        masterDataSpec("UnitListPage", "unit", "basic/unit/r/list.ajax", "basic_unit_r", "创建单位", "单位");
    unit.quickSearch = {{Quick::Kind::dictionary, QStringLiteral("simple#unitType"), QStringLiteral("类型"),
                         QStringLiteral("单位类型查询"), QStringLiteral("basic_unit_type")},
                        masterDataNameSearch("单位", "单位名称查询")};
    unit.columns = {masterDataDicColumn(QStringLiteral("单位类型"), "unitType", "basic_unit_type"),
                    masterDataTextColumn(QStringLiteral("单位名称"), "name"),
                    masterDataTextColumn(QStringLiteral("换算数量"), "quantity"),
                    masterDataLocalColumn(QStringLiteral("基准单位"), "referUnitId", "unit"),
                    {QStringLiteral("允许小数"),
                     0,
                     false,
                     [](const JsonObject& row, BlocProvider&) {
                         return row.value(u"allowPoint") == JsonValue(true) ? QStringLiteral("是")
                                                                            : QStringLiteral("否");
                     },
                     {}},
                    masterDataCreatorColumn(),
                    masterDataDateColumn(QStringLiteral("创建日期"), 120),
                    masterDataStatusColumn(80)};
    add(unit);
    return out;
}

QCoro::Task<> masterDataListRun(QPointer<MasterDataListPage> page,
                                std::function<QCoro::Task<>(MasterDataListPage&)> action) {
    if (!page)
        co_return;
    auto task = action(*page);
    co_await std::move(task);
}

}  // namespace

QStringList master_data_list::screens() {
    return {QStringLiteral("ItemSeriesListPage"),     QStringLiteral("AttriListPage"),
            QStringLiteral("AttrivalListPage"),       QStringLiteral("CustomerListPage"),
            QStringLiteral("PartnerListPage"),        QStringLiteral("SupplierListPage"),
            QStringLiteral("ManagedAreaListPage"),    QStringLiteral("FactoryAreaListPage"),
            QStringLiteral("ShelfListPage"),          QStringLiteral("TeamListPage"),
            QStringLiteral("MaterialSeriesListPage"), QStringLiteral("MaterialTypeListPage"),
            QStringLiteral("UnitListPage"),           QStringLiteral("ProcessTemplateListPage"),
            QStringLiteral("EmployeListPage"),        QStringLiteral("EmployeTypeListPage"),
            QStringLiteral("MachineListPage"),        QStringLiteral("MachineTypeListPage"),
            QStringLiteral("ToolingListPage")};
}

std::optional<MasterDataListDefinition> master_data_list::definition(const QString& screen) {
    for (MasterDataListDefinition& s : masterDataSpecs()) {
        if (s.screen == screen)
            return std::move(s);
    }
    return std::nullopt;
}

QString master_data_list::writeRight(const QString& readRight) {
    if (!readRight.endsWith(QStringLiteral("_r")))
        return {};
    return readRight.chopped(2) + QStringLiteral("_w");
}

QString master_data_list::disablePath(const QString& listPath) {
    QString path = listPath;
    return path.replace(QStringLiteral("r/list.ajax"), QStringLiteral("w/disabled_list.do"));
}

QString master_data_list::enablePath(const QString& listPath) {
    QString path = listPath;
    return path.replace(QStringLiteral("r/list.ajax"), QStringLiteral("w/enabled_list.do"));
}

QList<ConditionPropPtr> master_data_list::commonConditions(bool withAi) {
    QList<ConditionPropPtr> out;
    if (withAi)
        out << makeBooleanConditionProp(QStringLiteral("AI 创建"), QStringLiteral("createByAi"));
    out << makeLocalVoConditionProp(QStringLiteral("user"), QStringLiteral("创建者"),
                                    QStringLiteral("createUserId"))
        << makeDateConditionProp(QStringLiteral("创建日期"), QStringLiteral("createDate"))
        << makeDictionaryConditionProp(QStringLiteral("common_sts"), QStringLiteral("状态"),
                                       QStringLiteral("sts"));
    return out;
}

QList<ConditionPropPtr> master_data_list::machineConditions() {
    QList<ConditionPropPtr> common = commonConditions();
    QList<ConditionPropPtr> out{common.takeFirst()};
    out << makeLocalVoConditionProp(QStringLiteral("factoryArea"), QStringLiteral("所在厂区"),
                                    QStringLiteral("factoryAreaId"))
        << makeLocalVoConditionProp(QStringLiteral("machineType"), QStringLiteral("设备类型"),
                                    QStringLiteral("machineTypeId"))
        << makeTextConditionProp(QStringLiteral("设备型号"), QStringLiteral("modelNumber"))
        << makeTextConditionProp(QStringLiteral("位置"), QStringLiteral("location"))
        << makeLocalVoConditionProp(QStringLiteral("user"), QStringLiteral("关联用户"),
                                    QStringLiteral("relationUsers"));
    out << common;
    return out;
}

QList<master_data_list::RowAction> master_data_list::rowActions(const MasterDataListDefinition& definition,
                                                                const std::optional<QString>& sts,
                                                                bool canWrite) {
    const bool enabled = sts == u"Y";
    const bool disabled = sts == u"N";
    QList<RowAction> out;
    out.append({QStringLiteral("编辑"), canWrite && (!definition.editNeedsEnabled || enabled), false});
    if (definition.changeLog)
        out.append({QStringLiteral("变更记录"), true, true});
    out.append({QStringLiteral("禁用"), canWrite && enabled, false});
    out.append({QStringLiteral("启用"), canWrite && disabled, false});
    return out;
}

QString master_data_list::internalContactText(const JsonObject& row) {
    const JsonValue& name = row.value(u"internalContactName");
    if (name.isString() && !name.toString().isEmpty())
        return name.toString();
    const JsonValue* flag = row.find(u"hasInternalAssignment");
    if (!flag || !flag->isBool())
        return QStringLiteral("—");
    return flag->toBool() ? QStringLiteral("已指定用户暂不可用") : QString();
}

QStringList master_data_list::chipNames(const JsonValue& ids,
                                        const std::function<QString(const QString&)>& nameOf) {
    QStringList names;
    if (!ids.isArray())
        return names;
    for (const JsonValue& id : ids.toArray()) {
        if (!id.isString())
            continue;
        const QString name = nameOf(id.toString());
        names << (name.isEmpty() ? QStringLiteral("未知") : name);
    }
    return names;
}

// ---- MasterDataListPage -------------------------------------------------------------------

MasterDataListPage::MasterDataListPage(MasterDataListDefinition definition, BlocProvider& provider,
                                       AppClock& clock, std::optional<SearchDataSnapshot> snapshot,
                                       QWidget* parent)
    : QWidget(parent)
    , _definition(std::move(definition))
    , _provider(provider)
    , _hasResource(provider.userDetailBLoC().hasResource(_definition.readRight))
    , _canWrite(true)
    , _listState(this)
    , _holder(SearchDataHolder::create())
    , _conditions(_definition.conditions ? _definition.conditions() : QList<ConditionPropPtr>())
    , _dialogs(std::make_unique<LocalMasterDataDialogs>()) {
    setObjectName(QStringLiteral("masterDataListPage-") + _definition.ns);
    // Writes follow the write right that matches the read right; codes without one stay open
    // to the server's judgement.
    const QString write = master_data_list::writeRight(_definition.readRight);
    if (!write.isEmpty())
        _canWrite = provider.userDetailBLoC().hasResource(write);
    _listState.didChangeDependencies();
    if (snapshot && _definition.takesSnapshot)
        _holder->replaceFromSnapshot(*snapshot);

    QList<MasterDataListColumn> columns = _definition.columns;
    DataRowsBuilder rows = [columns, &provider](BasicDataSourceAsync&,
                                                const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& record : records) {
            QStringList cells;
            for (const MasterDataListColumn& column : columns)
                cells << (column.text ? column.text(record, provider) : QString());
            cells << QString();  // the action bar
            out.append(DataTableRow{record, cells});
        }
        return out;
    };
    _source =
        new BasicDataSourceAsync(_hasResource, _definition.listPath, std::move(rows), _holder, {}, this);

    const ListPageFrame frame = makeListPageFrame(this, QStringLiteral("masterDataList"));
    QWidget* background = frame.background;
    QWidget* panel = frame.panel;
    QVBoxLayout* column = frame.column;

    TableSearchAreaConfig search;
    search.dataSource = _source;
    search.searchDataHolder = _holder;
    search.moreConditions = _conditions;
    search.context = listSearchContext(provider, clock);
    search.itemsBuilder = [this, context = search.context](QWidget* parent) {
        auto refresh = [source = QPointer<BasicDataSourceAsync>(_source)] {
            if (source)
                source->refreshDatasource();
        };
        QList<QWidget*> items;
        for (const MasterDataQuickSearch& q : _definition.quickSearch) {
            QWidget* item = nullptr;
            switch (q.kind) {
                case MasterDataQuickSearch::Kind::text:
                    item = new SearchText(_holder, q.key, q.label, q.hint, refresh, {}, parent);
                    break;
                case MasterDataQuickSearch::Kind::local:
                    item = makeSearchLocalVo(_holder, q.key, q.label, q.source, q.hint, refresh, context, {},
                                             parent);
                    break;
                case MasterDataQuickSearch::Kind::dictionary:
                    item = makeSearchDictionary(_holder, q.key, q.label, q.source, q.hint, refresh, context,
                                                std::nullopt, parent);
                    break;
            }
            item->setObjectName(QStringLiteral("masterDataQuick-") + q.key);
            item->setFixedWidth(280);
            items << item;
        }
        return items;
    };
    const bool showCreate =
        hasMasterDataDialog(_definition.ns) && (!_definition.writeGatesEverything || _canWrite);
    if (showCreate) {
        search.actions = [this](QWidget* parent) {
            _create = new QPushButton(_definition.createText, parent);
            _create->setObjectName(QStringLiteral("masterDataListCreate"));
            _create->setProperty("buttonStyle", QStringLiteral("filled"));
            _create->setEnabled(_canWrite);
            connect(_create, &QPushButton::clicked, this,
                    [this] { startDetached(openEditor(std::nullopt)); });
            return QList<QWidget*>{_create};
        };
    }
    _searchArea = new TableSearchArea(search, panel);
    column->addWidget(_searchArea);

    BasicDataTableConfig table;
    table.source = _source;
    table.columns = tableColumns();
    table.hasResource = _hasResource;
    table.minWidth = 800;
    table.fontSize = 13;
    table.dataRowHeight = 48;
    _table = new BasicDataTable(table, clock, panel);
    column->addWidget(_table, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_listState.workspaceListContent(background));
}

MasterDataListPage::~MasterDataListPage() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    _source->dispose();
}

QList<DataColumn> MasterDataListPage::tableColumns() {
    QList<DataColumn> out;
    for (const MasterDataListColumn& c : _definition.columns) {
        DataColumn column;
        column.label = c.label;
        column.width = c.fixedWidth;
        if (c.widget) {
            auto widget = c.widget;
            column.cellWidget = [widget](const DataTableRow& row, int, QWidget* parent) {
                return widget(row.record, parent);
            };
        }
        out << column;
    }
    DataColumn actions;
    actions.label = QStringLiteral("操作");
    actions.width = 220;
    QPointer<MasterDataListPage> self(this);
    actions.cellWidget = [self](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
        return self ? self->actionCell(row, parent) : new QWidget(parent);
    };
    out << actions;
    return out;
}

QWidget* MasterDataListPage::actionCell(const DataTableRow& row, QWidget* parent) {
    QPointer<MasterDataListPage> self(this);
    const JsonObject record = row.record;
    const JsonValue& sts = record.value(u"sts");
    const std::optional<QString> status =
        sts.isString() ? std::optional<QString>(sts.toString()) : std::nullopt;
    QList<RowButtonItem> items;
    for (const master_data_list::RowAction& action :
         master_data_list::rowActions(_definition, status, _canWrite)) {
        RowButtonItem item;
        item.label = action.label;
        item.inMore = action.inMore;
        item.disabled = !action.enabled || (action.label == u"编辑" && !hasMasterDataDialog(_definition.ns));
        if (action.label == u"编辑") {
            item.onPressed = [self, record] {
                return masterDataListRun(self,
                                         [record](MasterDataListPage& p) { return p.openEditor(record); });
            };
        } else if (action.label == u"变更记录") {
            item.onPressed = [self, record] {
                return masterDataListRun(self,
                                         [record](MasterDataListPage& p) { return p.openChangeLog(record); });
            };
        } else {
            const bool enable = action.label == u"启用";
            item.onPressed = [self, record, enable] {
                return masterDataListRun(self, [record, enable](MasterDataListPage& p) {
                    return p.setEnabledState(record, enable);
                });
            };
        }
        items << item;
    }
    auto* buttons = new TableRowButton(2, items, parent);
    buttons->setObjectName(QStringLiteral("masterDataRowActions"));
    return buttons;
}

void MasterDataListPage::reload() {
    if (_listState.workspaceReadAlive())
        _source->refreshDatasource();
}

QCoro::Task<> MasterDataListPage::openEditor(std::optional<JsonObject> row) {
    QPointer<MasterDataListPage> self(this);
    BasicLocalVoPtr record;
    if (row)
        record = BasicLocalVo::fromJsonByNamespace(_definition.ns, JsonValue(*row));
    const QString ns = _definition.ns;
    LocalMasterDataDialogs* dialogs = _dialogs.get();
    std::function<QWidget*(QWidget*)> builder = [ns, record, dialogs](QWidget* parent) -> QWidget* {
        return createMasterDataDialog(ns, record.get(), dialogs, parent);
    };
    // The processor and supplier editors stay open on an outside click.
    const bool dismissible = !(row && (ns == u"partner" || ns == u"supplier"));
    auto dialog = _listState.showListBusinessDialog(std::move(builder), dismissible);
    const std::optional<QVariant> result = co_await std::move(dialog);
    if (self && result && result->value<BasicLocalVoPtr>())
        self->reload();
}

QCoro::Task<> MasterDataListPage::setEnabledState(JsonObject row, bool enable) {
    QPointer<MasterDataListPage> self(this);
    const JsonValue& id = row.value(u"id");
    auto request = DaoUtils::postByUrl(
        enable ? master_data_list::enablePath(_definition.listPath)
               : master_data_list::disablePath(_definition.listPath),
        enable ? _definition.enableAsk : _definition.disableAsk,
        JsonObject{{QStringLiteral("listid"), id.isString() ? id.toString() : QString()}});
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (self && reply && reply->success)
        self->reload();
}

QCoro::Task<> MasterDataListPage::openChangeLog(JsonObject row) {
    auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
    const JsonValue& id = row.value(u"id");
    const std::optional<QString> recordId =
        id.isString() ? std::optional<QString>(id.toString()) : std::nullopt;
    ChangeLogController::Loader loader = [dao, recordId] {
        return dao->load(QStringLiteral("customer"), recordId);
    };
    ChangeLogServices services = ChangeLogServices::app(_provider, dao);
    auto dialog = _listState.showListBusinessDialog([loader, services](QWidget* parent) -> QWidget* {
        return new ChangeLogDialog(loader, services, parent);
    });
    co_await std::move(dialog);
}

void MasterDataListPage::registerRoutes(RoutePageRegistry& screens) {
    for (const QString& screen : master_data_list::screens()) {
        screens.registerScreen(screen, [screen](const RoutePageContext&, QWidget* parent) -> QWidget* {
            return new MasterDataListPage(*master_data_list::definition(screen), BlocProvider::of(parent),
                                          AppClock::system(), std::nullopt, parent);
        });
    }
}
