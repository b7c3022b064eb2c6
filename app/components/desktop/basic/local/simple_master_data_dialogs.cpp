#include "components/desktop/basic/local/simple_master_data_dialogs.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/simple_inputs.h"

#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using SimpleInput = SimpleMasterDataInput;

SimpleMasterDataField simpleMasterDataInput(const QString& label, const char* key, SimpleInput input,
                                            bool required = false, const QString& placeholder = {}) {
    return {label, QString::fromUtf8(key), input, required, placeholder};
}

SimpleMasterDataField simpleMasterDataName(const QString& label, const QString& placeholder = {}) {
    return simpleMasterDataInput(label, "name", SimpleInput::text, true, placeholder);
}

QList<SimpleMasterDataDefinition> simpleMasterDataDefinitions() {
    const auto kind = [](const char* noun, const char* typePath, const char* ns) {
        return MasterDataKind{QString::fromUtf8(noun), QString::fromUtf8(typePath), QString::fromUtf8(ns)};
    };
    return {
        {kind("工作组", "team", "team"), {simpleMasterDataName(QStringLiteral("工作组名称"))}},
        {kind("员工", "employe", "employe"),
         {simpleMasterDataName(QStringLiteral("员工名称"), QStringLiteral("如：张三")),
          simpleMasterDataInput(QStringLiteral("工作组"), "teamId", SimpleInput::team),
          simpleMasterDataInput(QStringLiteral("员工类型"), "employeTypes", SimpleInput::employeTypes),
          simpleMasterDataInput(QStringLiteral("关联用户"), "relationUserId", SimpleInput::user)}},
        {kind("员工类型", "employe_type", "employeType"), {simpleMasterDataName(QStringLiteral("类型名称"))}},
        {kind("辖区", "managed_area", "managedArea"),
         {simpleMasterDataName(QStringLiteral("辖区名称")),
          simpleMasterDataInput(QStringLiteral("辖区类型"), "type", SimpleInput::areaType, true),
          simpleMasterDataInput(QStringLiteral("负责人"), "managerId", SimpleInput::user),
          simpleMasterDataInput(QStringLiteral("协同管理人"), "coManagerIds", SimpleInput::users)}},
        {kind("厂区", "factory_area", "factoryArea"),
         {simpleMasterDataName(QStringLiteral("厂区名称")),
          simpleMasterDataInput(QStringLiteral("排序"), "orderby", SimpleInput::number)}},
        {kind("变体", "attribute", "attribute"),
         {simpleMasterDataName(QStringLiteral("属性名称"), QStringLiteral("如：颜色"))}},
        {kind("变体值", "attriVal", "attriVal"),
         {simpleMasterDataInput(QStringLiteral("属性"), "attriId", SimpleInput::attribute, true,
                                QStringLiteral("如：颜色")),
          simpleMasterDataName(QStringLiteral("变体值名称"), QStringLiteral("如：红色"))}},
        {kind("产品系列", "series", "series"), {simpleMasterDataName(QStringLiteral("系列名称"))}},
        {kind("物料材质", "materialSeries", "materialSeries"),
         {simpleMasterDataName(QStringLiteral("材质名称"), QStringLiteral("如：橡胶"))}},
        {kind("物料类型", "materialType", "materialType"),
         {simpleMasterDataName(QStringLiteral("类型名称"), QStringLiteral("如：O型圈"))}},
    };
}

std::optional<QString> simpleMasterDataText(const JsonValue& value) {
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

std::optional<QStringList> simpleMasterDataTexts(const JsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList ids;
    for (const JsonValue& id : value.toArray()) {
        if (id.isString())
            ids << id.toString();
    }
    return ids;
}

JsonValue simpleMasterDataIds(const QList<BasicLocalVoPtr>& records) {
    JsonArray ids;
    for (const BasicLocalVoPtr& record : records) {
        if (record && record->id)
            ids.append(JsonValue(*record->id));
    }
    return JsonValue(std::move(ids));
}

JsonValue simpleMasterDataId(const BasicLocalVoPtr& record) {
    return record && record->id ? JsonValue(*record->id) : JsonValue();
}

}  // namespace

QStringList simple_master_data::namespaces() {
    QStringList out;
    for (const SimpleMasterDataDefinition& s : simpleMasterDataDefinitions())
        out << s.kind.ns;
    return out;
}

std::optional<SimpleMasterDataDefinition> simple_master_data::definition(const QString& ns) {
    for (SimpleMasterDataDefinition& s : simpleMasterDataDefinitions()) {
        if (s.kind.ns == ns)
            return std::move(s);
    }
    return std::nullopt;
}

bool simple_master_data::editable(const SimpleMasterDataField& field, bool editing) {
    // An area keeps its type and a value its attribute once stored.
    if (field.input == SimpleMasterDataInput::areaType || field.input == SimpleMasterDataInput::attribute)
        return !editing;
    return true;
}

bool simple_master_data::checked(const SimpleMasterDataField& field, bool editing) {
    if (!field.required || !editable(field, editing))
        return false;
    // The area type carries the mark only; the server judges a missing type.
    return field.input != SimpleMasterDataInput::areaType;
}

// ---- SimpleMasterDataDialog ---------------------------------------------------------------

SimpleMasterDataDialog::SimpleMasterDataDialog(SimpleMasterDataDefinition definition,
                                               const BasicLocalVo* record, MasterDataDialogs* dialogs,
                                               QWidget* parent)
    : MasterDataDialog(definition.kind, record, parent)
    , _definition(std::move(definition))
    , _dialogs(dialogs) {
    setObjectName(QStringLiteral("masterDataDialog-") + _definition.kind.ns);
    finishSetup();
}

void SimpleMasterDataDialog::buildForm(QWidget* form, QVBoxLayout* rows) {
    for (const SimpleMasterDataField& field : _definition.fields) {
        if (field.input == SimpleMasterDataInput::text) {
            addTextRow(form, rows, field.label, field.key, field.required, field.placeholder);
            continue;
        }
        if (!simple_master_data::editable(field, editing())) {
            const std::optional<QString> value = simpleMasterDataText(working().value(field.key));
            QWidget* shown = field.input == SimpleMasterDataInput::areaType
                                 ? static_cast<QWidget*>(new ShowDic(QStringLiteral("basic_manage_area_type"),
                                                                     value, false, {}, form))
                                 : new ShowAttri(value, {}, form);
            shown->setObjectName(QStringLiteral("masterDataShown-") + field.key);
            addReadOnlyRow(form, rows, field.label, shown);
            continue;
        }
        QWidget* input = buildInput(form, field);
        if (field.required && !simple_master_data::checked(field, editing())) {
            // Marked only: the server judges it.
            input->setObjectName(QStringLiteral("masterDataField-") + field.key);
            addRow(form, rows, field.label, true, input);
        } else {
            addPickerRow(form, rows, field.label, field.key, field.required, input);
        }
    }
}

QWidget* SimpleMasterDataDialog::buildInput(QWidget* form, const SimpleMasterDataField& field) {
    const QString key = field.key;
    const JsonValue& value = working().value(key);
    SelectMasterDataConfig picker;
    picker.dialogs = _dialogs;
    picker.placeholder = field.placeholder;
    picker.onChanged = [this, key](const BasicLocalVoPtr& record) {
        setValue(key, simpleMasterDataId(record));
    };
    picker.onMultiChanged = [this, key](const QList<BasicLocalVoPtr>& records) {
        setValue(key, simpleMasterDataIds(records));
    };
    switch (field.input) {
        case SimpleMasterDataInput::number: {
            auto* box = new QSpinBox(form);
            // The minimum stands for "empty": the order may be left unset.
            box->setRange(-1, 999999);
            box->setSpecialValueText(QStringLiteral(" "));
            box->setSingleStep(1);
            box->setValue(value.isNumber() ? static_cast<int>(value.toNumber().toInt()) : -1);
            connect(box, &QSpinBox::valueChanged, this, [this, key](int v) {
                setValue(key, v < 0 ? JsonValue() : JsonValue(static_cast<qint64>(v)));
            });
            return box;
        }
        case SimpleMasterDataInput::team:
            picker.value = simpleMasterDataText(value);
            picker.onMultiChanged = {};
            return new SelectTeam(picker, form);
        case SimpleMasterDataInput::employeTypes:
            picker.values = simpleMasterDataTexts(value).value_or(QStringList());
            picker.onChanged = {};
            return new SelectEmployeType(picker, form);
        case SimpleMasterDataInput::user:
            picker.value = simpleMasterDataText(value);
            picker.onMultiChanged = {};
            return new SelectUser(picker, form);
        case SimpleMasterDataInput::users:
            picker.values = simpleMasterDataTexts(value).value_or(QStringList());
            picker.onChanged = {};
            return new SelectUser(picker, form);
        case SimpleMasterDataInput::areaType:
            return new DictionaryRadioButton(
                QStringLiteral("basic_manage_area_type"), simpleMasterDataText(value),
                [this, key](const std::optional<QString>& code) {
                    setValue(key, code ? JsonValue(*code) : JsonValue());
                },
                {}, form);
        case SimpleMasterDataInput::attribute:
            picker.value = simpleMasterDataText(value);
            picker.onMultiChanged = {};
            picker.isRequired = true;
            return new SelectAttr(picker, form);
        case SimpleMasterDataInput::text:
            break;
    }
    return new QWidget(form);
}
