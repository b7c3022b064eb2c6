#pragma once

#include "components/desktop/basic/local/master_data_dialog.h"

#include <QList>
#include <QString>
#include <optional>

class MasterDataDialogs;

// The inputs of the simple master-data dialogs.
enum class SimpleMasterDataInput {
    text,
    // A whole number of at least 0 that may stay empty.
    number,
    team,
    employeTypes,
    user,
    users,
    // The area type: radio buttons when adding, the stored type as text when editing.
    areaType,
    // The attribute of a value: a picker when adding, its name as text when editing.
    attribute,
};

struct SimpleMasterDataField {
    QString label;
    QString key;
    SimpleMasterDataInput input = SimpleMasterDataInput::text;
    // The red mark.
    bool required = false;
    QString placeholder;
};

struct SimpleMasterDataDefinition {
    MasterDataKind kind;
    QList<SimpleMasterDataField> fields;
};

namespace simple_master_data {

// The namespaces of the ten simple members, in table order.
QStringList namespaces();
// The member of a namespace; none for others.
std::optional<SimpleMasterDataDefinition> definition(const QString& ns);
// Whether Save checks the field in this mode (a marked field that is read-only or only
// marked is not checked).
bool checked(const SimpleMasterDataField& field, bool editing);
// Whether the field is an input in this mode (else a read-only row).
bool editable(const SimpleMasterDataField& field, bool editing);

}  // namespace simple_master_data

// One simple member: its rows come from its field list.
class SimpleMasterDataDialog : public MasterDataDialog {
    Q_OBJECT
public:
    SimpleMasterDataDialog(SimpleMasterDataDefinition definition, const BasicLocalVo* record,
                           MasterDataDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    const SimpleMasterDataDefinition& definition() const { return _definition; }

protected:
    void buildForm(QWidget* form, QVBoxLayout* rows) override;

private:
    QWidget* buildInput(QWidget* form, const SimpleMasterDataField& field);

    SimpleMasterDataDefinition _definition;
    MasterDataDialogs* _dialogs;
};

#define TARNO_SIMPLE_MASTER_DATA_DIALOG(Name, Namespace)                                                 \
    class Name : public SimpleMasterDataDialog {                                                         \
    public:                                                                                              \
        explicit Name(const BasicLocalVo* record = nullptr, MasterDataDialogs* dialogs = nullptr,        \
                      QWidget* parent = nullptr)                                                         \
            : SimpleMasterDataDialog(*simple_master_data::definition(QStringLiteral(Namespace)), record, \
                                     dialogs, parent) {}                                                 \
    };
TARNO_SIMPLE_MASTER_DATA_DIALOG(AddTeamDialog, "team")
TARNO_SIMPLE_MASTER_DATA_DIALOG(AddEmployeDialog, "employe")
TARNO_SIMPLE_MASTER_DATA_DIALOG(AddEmployeTypeDialog, "employeType")
TARNO_SIMPLE_MASTER_DATA_DIALOG(AddManagedAreaDialog, "managedArea")
TARNO_SIMPLE_MASTER_DATA_DIALOG(AddFactoryAreaDialog, "factoryArea")
TARNO_SIMPLE_MASTER_DATA_DIALOG(AddAttriDialog, "attribute")
TARNO_SIMPLE_MASTER_DATA_DIALOG(AddAttrivalDialog, "attriVal")
TARNO_SIMPLE_MASTER_DATA_DIALOG(AddItemSeriesDialog, "series")
TARNO_SIMPLE_MASTER_DATA_DIALOG(AddMaterialSeriesDialog, "materialSeries")
TARNO_SIMPLE_MASTER_DATA_DIALOG(AddMaterialTypeDialog, "materialType")
#undef TARNO_SIMPLE_MASTER_DATA_DIALOG
