#include "components/desktop/basic/local/equipment_dialogs.h"

#include "components/common/machine_status/machine_status_canvas_math.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/simple_inputs.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

std::optional<QString> equipmentDialogText(const JsonValue& value) {
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

std::optional<double> equipmentDialogNumber(const JsonValue& value) {
    if (value.isNumber())
        return value.toNumber().toDouble();
    return std::nullopt;
}

JsonValue equipmentDialogId(const BasicLocalVoPtr& record) {
    return record && record->id ? JsonValue(*record->id) : JsonValue();
}

JsonValue equipmentDialogIds(const QList<BasicLocalVoPtr>& records) {
    JsonArray ids;
    for (const BasicLocalVoPtr& record : records) {
        if (record && record->id)
            ids.append(JsonValue(*record->id));
    }
    return JsonValue(std::move(ids));
}

QStringList equipmentDialogTexts(const JsonValue& value) {
    QStringList out;
    if (value.isArray()) {
        for (const JsonValue& v : value.toArray()) {
            if (v.isString())
                out << v.toString();
        }
    }
    return out;
}

}  // namespace

QString shelf_dialog_rules::dimensionText(std::optional<double> value) {
    const double v = value.value_or(0);
    if (std::floor(v) == v && std::abs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> shelf_dialog_rules::dimensionValue(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<QString> shelf_dialog_rules::dimensionError(const QString& text, double minimum) {
    const std::optional<double> v = dimensionValue(text);
    if (!v)
        return QStringLiteral("请输入有效尺寸");
    if (*v >= minimum)
        return std::nullopt;
    return QStringLiteral("不能小于") + dimensionText(minimum);
}

// ---- AddMachineDialog ---------------------------------------------------------------------

AddMachineDialog::AddMachineDialog(const BasicLocalVo* record, std::optional<QString> factoryAreaId,
                                   MasterDataDialogs* dialogs, QWidget* parent)
    : MasterDataDialog({QStringLiteral("设备"), QStringLiteral("machine"), QStringLiteral("machine")}, record,
                       parent)
    , _dialogs(dialogs) {
    setObjectName(QStringLiteral("addMachineDialog"));
    if (!record && factoryAreaId)
        setValue(QStringLiteral("factoryAreaId"), JsonValue(*factoryAreaId));
    finishSetup();
}

void AddMachineDialog::buildForm(QWidget* form, QVBoxLayout* rows) {
    addTextRow(form, rows, QStringLiteral("设备编号"), QStringLiteral("name"), true,
               QStringLiteral("输入设备编号"));
    const auto single = [this](const QString& key) {
        SelectMasterDataConfig config;
        config.dialogs = _dialogs;
        config.value = equipmentDialogText(working().value(key));
        config.onChanged = [this, key](const BasicLocalVoPtr& record) {
            setValue(key, equipmentDialogId(record));
        };
        return config;
    };
    addPickerRow(form, rows, QStringLiteral("所在厂区"), QStringLiteral("factoryAreaId"), true,
                 new SelectFactoryArea(single(QStringLiteral("factoryAreaId")), form));
    SelectMasterDataConfig area = single(QStringLiteral("managedAreaId"));
    area.areaType = QStringLiteral("W");
    area.canCreate = true;
    addPickerRow(form, rows, QStringLiteral("所在辖区"), QStringLiteral("managedAreaId"), true,
                 new SelectManagedArea(area, form));
    addPickerRow(form, rows, QStringLiteral("机器类型"), QStringLiteral("machineTypeId"), true,
                 new SelectMachineType(single(QStringLiteral("machineTypeId")), form));
    addTextRow(form, rows, QStringLiteral("机器型号"), QStringLiteral("modelNumber"), false);
    addTextRow(form, rows, QStringLiteral("所在位置"), QStringLiteral("location"), false);
    auto* cycle = new QSpinBox(form);
    // The minimum stands for "empty".
    cycle->setRange(-1, 99999);
    cycle->setSpecialValueText(QStringLiteral(" "));
    const std::optional<double> days = equipmentDialogNumber(working().value(u"maintenanceCycleDays"));
    cycle->setValue(days ? static_cast<int>(*days) : -1);
    connect(cycle, &QSpinBox::valueChanged, this, [this](int v) {
        setValue(QStringLiteral("maintenanceCycleDays"),
                 v < 0 ? JsonValue() : JsonValue(static_cast<qint64>(v)));
    });
    addPickerRow(form, rows, QStringLiteral("保养周期(天)"), QStringLiteral("maintenanceCycleDays"), false,
                 cycle);
    addTextRow(form, rows, QStringLiteral("备注"), QStringLiteral("memo"), false);
    SelectMasterDataConfig users;
    users.dialogs = _dialogs;
    users.values = equipmentDialogTexts(working().value(u"relationUsers"));
    users.onMultiChanged = [this](const QList<BasicLocalVoPtr>& records) {
        setValue(QStringLiteral("relationUsers"),
                 records.isEmpty() ? JsonValue() : equipmentDialogIds(records));
    };
    addPickerRow(form, rows, QStringLiteral("关联用户(派工通知)"), QStringLiteral("relationUsers"), false,
                 new SelectUser(users, form));
}

// ---- AddMachineTypeDialog -----------------------------------------------------------------

AddMachineTypeDialog::AddMachineTypeDialog(const BasicLocalVo* record, QWidget* parent)
    : MasterDataDialog(
          {QStringLiteral("设备类型"), QStringLiteral("machine_type"), QStringLiteral("machineType"), 450},
          record, parent) {
    setObjectName(QStringLiteral("addMachineTypeDialog"));
    finishSetup();
}

void AddMachineTypeDialog::buildForm(QWidget* form, QVBoxLayout* rows) {
    addTextRow(form, rows, QStringLiteral("设备类型名称"), QStringLiteral("name"), true,
               QStringLiteral("如：切割机、注塑机"));
    if (editing()) {
        auto* notice =
            new QLabel(QStringLiteral("修改宽度或长度后，所有该类型设备的看板尺寸都会同步变化。"), form);
        notice->setObjectName(QStringLiteral("machineTypeSizeNotice"));
        notice->setWordWrap(true);
        notice->setStyleSheet(
            QStringLiteral("border: 1px solid #FFFDBA74; background: #FFFFF7ED; color: #FF9A3412; "
                           "font-size: 12px; padding: 6px; border-radius: 4px;"));
        rows->addWidget(notice);
    }
    const auto sizeBox = [this, form](const QString& key, double minimum, double maximum, double shown) {
        auto* box = new QDoubleSpinBox(form);
        box->setRange(minimum, maximum);
        box->setSingleStep(10);
        box->setDecimals(0);
        box->setValue(equipmentDialogNumber(working().value(key)).value_or(shown));
        connect(box, &QDoubleSpinBox::valueChanged, this,
                [this, key](double v) { setValue(key, JsonValue(v)); });
        return box;
    };
    addPickerRow(form, rows, QStringLiteral("宽度(画布单位)"), QStringLiteral("layoutWidth"), false,
                 sizeBox(QStringLiteral("layoutWidth"), 120, 420, 180));
    addPickerRow(form, rows, QStringLiteral("长度(画布单位)"), QStringLiteral("layoutHeight"), false,
                 sizeBox(QStringLiteral("layoutHeight"), 76, 260, 96));
}

JsonValue AddMachineTypeDialog::saveBody() const {
    JsonObject body = MasterDataDialog::saveBody().toObject();
    // Always both sizes, held to the floor plan's limits.
    body.insert(QStringLiteral("layoutWidth"), JsonValue(MachineStatusCanvasMath::clampMachineWidth(
                                                   equipmentDialogNumber(body.value(u"layoutWidth")))));
    body.insert(QStringLiteral("layoutHeight"), JsonValue(MachineStatusCanvasMath::clampMachineHeight(
                                                    equipmentDialogNumber(body.value(u"layoutHeight")))));
    return JsonValue(std::move(body));
}

// ---- AddShelfDialog -----------------------------------------------------------------------

AddShelfDialog::AddShelfDialog(const BasicLocalVo* record, std::optional<QString> factoryAreaId,
                               const BasicLocalVo* persistedLayout, MasterDataDialogs* dialogs,
                               QWidget* parent)
    : MasterDataDialog({QStringLiteral("库位"), QStringLiteral("shelf"), QStringLiteral("shelf")}, record,
                       parent)
    , _dialogs(dialogs) {
    setObjectName(QStringLiteral("addShelfDialog"));
    if (persistedLayout)
        _persisted = persistedLayout->toJson().toObject();
    if (!record && factoryAreaId)
        setValue(QStringLiteral("factoryAreaId"), JsonValue(*factoryAreaId));
    applyDefaultLayoutSize();
    finishSetup();
}

void AddShelfDialog::applyDefaultLayoutSize() {
    if (!working().value(u"layoutWidth").isNumber())
        setValue(QStringLiteral("layoutWidth"), JsonValue(160.0));
    if (!working().value(u"layoutHeight").isNumber())
        setValue(QStringLiteral("layoutHeight"), JsonValue(96.0));
}

void AddShelfDialog::applyLoaded(const JsonObject& body) {
    // Opened from the board: the size the board shows wins over the stored one.
    const JsonValue width = working().value(u"layoutWidth");
    const JsonValue height = working().value(u"layoutHeight");
    MasterDataDialog::applyLoaded(body);
    if (_persisted) {
        if (width.isNumber())
            setValue(QStringLiteral("layoutWidth"), width);
        if (height.isNumber())
            setValue(QStringLiteral("layoutHeight"), height);
    }
    applyDefaultLayoutSize();
}

void AddShelfDialog::buildForm(QWidget* form, QVBoxLayout* rows) {
    const auto single = [this](const QString& key) {
        SelectMasterDataConfig config;
        config.dialogs = _dialogs;
        config.value = equipmentDialogText(working().value(key));
        config.onChanged = [this, key](const BasicLocalVoPtr& record) {
            setValue(key, equipmentDialogId(record));
        };
        return config;
    };
    addPickerRow(form, rows, QStringLiteral("所属厂区"), QStringLiteral("factoryAreaId"), true,
                 new SelectFactoryArea(single(QStringLiteral("factoryAreaId")), form));
    addTextRow(form, rows, QStringLiteral("库位名称"), QStringLiteral("name"), true);
    addPickerRow(form, rows, QStringLiteral("所属辖区"), QStringLiteral("warehsId"), false,
                 new SelectManagedArea(single(QStringLiteral("warehsId")), form));
    for (const auto& [label, key, minimum] :
         {std::tuple{"宽度", "layoutWidth", 80.0}, std::tuple{"高度", "layoutHeight", 44.0}}) {
        const QString k = QString::fromUtf8(key);
        TextInputConfig config;
        config.value = shelf_dialog_rules::dimensionText(equipmentDialogNumber(working().value(k)));
        config.isRequired = true;
        const double min = minimum;
        config.validator = [min](const QString& text) {
            return shelf_dialog_rules::dimensionError(text, min).value_or(QString());
        };
        config.onChanged = [this, k](const QString& text) {
            const std::optional<double> v = shelf_dialog_rules::dimensionValue(text);
            setValue(k, v ? JsonValue(*v) : JsonValue());
        };
        auto* input = new TextInput(config, form);
        input->setObjectName(QStringLiteral("masterDataField-") + k);
        input->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        addRow(form, rows, QString::fromUtf8(label), true, input, true);
        registerRequired(input);
    }
}

JsonValue AddShelfDialog::saveBody() const {
    JsonObject body = MasterDataDialog::saveBody().toObject();
    // Never a position only dragged on the board: the board's last saved one goes.
    if (_persisted) {
        body.insert(QStringLiteral("layoutX"), _persisted->value(u"layoutX"));
        body.insert(QStringLiteral("layoutY"), _persisted->value(u"layoutY"));
    }
    return JsonValue(std::move(body));
}
