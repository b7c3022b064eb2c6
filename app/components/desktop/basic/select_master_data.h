#pragma once

#include "components/desktop/basic/select_local.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class MasterDataDialogs;

// What a host gives a master-data picker; each kind reads the fields it has.
struct SelectMasterDataConfig {
    std::optional<QString> value;
    std::function<void(const BasicLocalVoPtr&)> onChanged;
    std::optional<QStringList> values;
    std::function<void(const QList<BasicLocalVoPtr>&)> onMultiChanged;
    bool isRequired = false;
    QString placeholder;
    std::function<QWidget*(QWidget* parent)> prefix;
    bool enabled = true;
    bool notifyInitial = false;
    std::function<bool(const BasicLocalVo&)> voTest;
    int maxTags = 2;
    // The add and edit dialogs and list pages; none: only what needs no dialog is offered.
    MasterDataDialogs* dialogs = nullptr;
    // The clock of the drop-down's opening delay; the system clock when none.
    AppClock* clock = nullptr;

    // Managed areas.
    std::optional<QString> areaType;
    std::optional<QStringList> allowedIds;
    bool canCreate = false;
    // Employees.
    std::function<std::optional<QString>()> employeTypeGetter;
    std::function<std::optional<QStringList>()> employeTypesGetter;
    std::function<std::optional<QString>()> teamGetter;
    // Attribute values.
    std::function<std::optional<QString>()> attriIdGetter;
    // Shelves.
    std::optional<QString> warehsId;
    // Machines.
    std::function<std::optional<QString>()> machineTypeGetter;
    std::function<std::optional<QStringList>()> machineTypesGetter;
    std::function<std::optional<QString>()> managedAreaGetter;
    // Users.
    BasicLocalVoPtr valueVo;
    std::optional<QList<BasicLocalVoPtr>> items;
};

namespace select_master_data {

// The path on which a kind's typed name is saved directly; empty for kinds created through
// their add dialog (or not at all).
QString insertPath(const QString& ns);
// The employee filter: every required type, the team, the single type, in that order.
bool employeMatches(const BasicLocalVo& record, const std::optional<QString>& employeType,
                    const std::optional<QStringList>& employeTypes, const std::optional<QString>& team);
// Shelves of the warehouse and shelves without one.
bool shelfMatches(const BasicLocalVo& record, const std::optional<QString>& warehsId);
// A tooling's tooltip: name · compatible machine types · release mode.
QString toolingTooltip(const BasicLocalVo& record);

}  // namespace select_master_data

// The desktop picker of one kind of master data over its local dictionary: the kind's
// filter, labels and action rows. Writing rows show only to users with the kind's write
// right, "查看更多" only with its read right; a record created or edited here goes into
// the dictionary at once, so every picker of the kind offers it.
class SelectMasterData : public QWidget {
    Q_OBJECT
public:
    SelectMasterData(QString ns, SelectMasterDataConfig config, QWidget* parent = nullptr);

    void setConfig(SelectMasterDataConfig config);
    SelectLocal* picker() const { return _picker; }
    const QString& ns() const { return _ns; }

private:
    SelectLocalConfig localConfig();
    QCoro::Task<BasicLocalVoPtr> createDirect(QString typed);

    QString _ns;
    SelectMasterDataConfig _config;
    SelectLocal* _picker = nullptr;
};

#define TARNO_SELECT_MASTER_DATA(Name, Namespace)                                       \
    class Name : public SelectMasterData {                                              \
    public:                                                                             \
        explicit Name(SelectMasterDataConfig config = {}, QWidget* parent = nullptr)    \
            : SelectMasterData(QStringLiteral(Namespace), std::move(config), parent) {} \
    };
TARNO_SELECT_MASTER_DATA(SelectAttr, "attribute")
TARNO_SELECT_MASTER_DATA(SelectAttrVal, "attriVal")
TARNO_SELECT_MASTER_DATA(SelectCustomer, "customer")
TARNO_SELECT_MASTER_DATA(SelectEmploye, "employe")
TARNO_SELECT_MASTER_DATA(SelectEmployeType, "employeType")
TARNO_SELECT_MASTER_DATA(SelectFactoryArea, "factoryArea")
TARNO_SELECT_MASTER_DATA(SelectItem, "item")
TARNO_SELECT_MASTER_DATA(SelectMachine, "machine")
TARNO_SELECT_MASTER_DATA(SelectMachineType, "machineType")
TARNO_SELECT_MASTER_DATA(SelectManagedArea, "managedArea")
TARNO_SELECT_MASTER_DATA(SelectMaterialSeries, "materialSeries")
TARNO_SELECT_MASTER_DATA(SelectMaterialType, "materialType")
TARNO_SELECT_MASTER_DATA(SelectPartner, "partner")
TARNO_SELECT_MASTER_DATA(SelectProcessTemplate, "processTemplate")
TARNO_SELECT_MASTER_DATA(SelectSeries, "series")
TARNO_SELECT_MASTER_DATA(SelectShelf, "shelf")
TARNO_SELECT_MASTER_DATA(SelectSupplier, "supplier")
TARNO_SELECT_MASTER_DATA(SelectTeam, "team")
TARNO_SELECT_MASTER_DATA(SelectTooling, "tooling")
TARNO_SELECT_MASTER_DATA(SelectUser, "user")
#undef TARNO_SELECT_MASTER_DATA
