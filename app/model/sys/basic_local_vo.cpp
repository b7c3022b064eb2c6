#include "model/sys/basic_local_vo.h"

#include "model/basic/local/attri_val_vo.h"
#include "model/basic/local/attri_vo.h"
#include "model/basic/local/customer_vo.h"
#include "model/basic/local/employe_type_vo.h"
#include "model/basic/local/employe_vo.h"
#include "model/basic/local/factory_area_vo.h"
#include "model/basic/local/item_series_vo.h"
#include "model/basic/local/machine_type_vo.h"
#include "model/basic/local/machine_vo.h"
#include "model/basic/local/managed_area_vo.h"
#include "model/basic/local/material_series_vo.h"
#include "model/basic/local/material_type_vo.h"
#include "model/basic/local/material_vo.h"
#include "model/basic/local/partner_vo.h"
#include "model/basic/local/process_template_vo.h"
#include "model/basic/local/shelf_vo.h"
#include "model/basic/local/supplier_vo.h"
#include "model/basic/local/team_vo.h"
#include "model/basic/local/tooling_vo.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/process/bom_local_vo.h"
#include "model/sys/role_vo.h"
#include "model/sys/user_node_vo.h"
#include "utils/errors.h"

#include <utility>
#include <vector>

namespace {

template <class T>
BasicLocalVoPtr basicLocalVoRead(const JsonValue& json) {
    return std::make_shared<T>(T::fromJson(json));
}

using BasicLocalVoReaderTable = std::vector<std::pair<QString, BasicLocalVo::Reader>>;

// Built once and never changed: records are decoded on worker threads too.
const BasicLocalVoReaderTable& basicLocalVoReaders() {
    static const BasicLocalVoReaderTable table{
        {QStringLiteral("material"), &basicLocalVoRead<MaterialVo>},
        {QStringLiteral("attribute"), &basicLocalVoRead<AttriVo>},
        {QStringLiteral("attriVal"), &basicLocalVoRead<AttriValVo>},
        {QStringLiteral("series"), &basicLocalVoRead<ItemSeriesVo>},
        {QStringLiteral("unit"), &basicLocalVoRead<UnitVo>},
        {QStringLiteral("materialType"), &basicLocalVoRead<MaterialTypeVo>},
        {QStringLiteral("materialSeries"), &basicLocalVoRead<MaterialSeriesVo>},
        {QStringLiteral("team"), &basicLocalVoRead<TeamVo>},
        {QStringLiteral("employe"), &basicLocalVoRead<EmployeVo>},
        {QStringLiteral("employeType"), &basicLocalVoRead<EmployeTypeVo>},
        {QStringLiteral("machineType"), &basicLocalVoRead<MachineTypeVo>},
        {QStringLiteral("machine"), &basicLocalVoRead<MachineVo>},
        {QStringLiteral("tooling"), &basicLocalVoRead<ToolingVo>},
        {QStringLiteral("processTemplate"), &basicLocalVoRead<ProcessTemplateVo>},
        {QStringLiteral("partner"), &basicLocalVoRead<PartnerVo>},
        {QStringLiteral("customer"), &basicLocalVoRead<CustomerVo>},
        {QStringLiteral("supplier"), &basicLocalVoRead<SupplierVo>},
        {QStringLiteral("managedArea"), &basicLocalVoRead<ManagedAreaVo>},
        {QStringLiteral("factoryArea"), &basicLocalVoRead<FactoryAreaVo>},
        {QStringLiteral("shelf"), &basicLocalVoRead<ShelfVo>},
        {QStringLiteral("user"), &basicLocalVoRead<UserNodeVo>},
        {QStringLiteral("role"), &basicLocalVoRead<RoleVo>},
        {QStringLiteral("item"), &basicLocalVoRead<ItemVo>},
        {QStringLiteral("bom"), &basicLocalVoRead<BomLocalVo>},
    };
    return table;
}

}  // namespace

QString BasicLocalVo::vname() const {
    return name.value_or(QString());
}

BasicLocalVoPtr BasicLocalVo::fromJsonByNamespace(const QString& ns, const JsonValue& json) {
    for (const auto& [name, reader] : basicLocalVoReaders()) {
        if (name == ns)
            return reader(json);
    }
    throw UnsupportedError(QStringLiteral("Unsupported namespace: ") + ns);
}

QStringList BasicLocalVo::readerNamespaces() {
    QStringList names;
    for (const auto& entry : basicLocalVoReaders())
        names.append(entry.first);
    return names;
}
