#include "components/desktop/basic/local/unit_tooling_dialogs.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/simple_inputs.h"
#include "model/basic/local/tooling_vo.h"
#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

std::optional<QString> unitToolingText(const JsonValue& value) {
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

QLabel* unitToolingNote(const QString& text, QWidget* parent, int indent) {
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #FF6D737C; font-size: 12px;"));
    note->setIndent(indent);
    return note;
}

}  // namespace

std::optional<QString> unit_dialog_rules::nameError(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("此字段为必填项");
    for (const QChar c : {QChar(0xFF08), QChar(0xFF09), QChar(u'('), QChar(u')')}) {
        if (name.contains(c))
            return QStringLiteral("此字段不能包含（）");
    }
    return std::nullopt;
}

QString unit_dialog_rules::strippedName(const QString& name) {
    QString out = name;
    return out.remove(QRegularExpression(QStringLiteral("\\([^)]*\\)")));
}

// ---- AddUnitDialog ------------------------------------------------------------------------

AddUnitDialog::AddUnitDialog(const BasicLocalVo* record, MasterDataDialogs* dialogs, QWidget* parent)
    : MasterDataDialog({QStringLiteral("单位"), QStringLiteral("unit"), QStringLiteral("unit")}, record,
                       parent)
    , _dialogs(dialogs) {
    setObjectName(QStringLiteral("addUnitDialog"));
    if (!record) {
        setValue(QStringLiteral("unitType"), JsonValue(QStringLiteral("B")));
        setValue(QStringLiteral("name"), JsonValue(QString()));
    }
    finishSetup();
}

void AddUnitDialog::chooseType(const std::optional<QString>& type) {
    setValue(QStringLiteral("unitType"), JsonValue(type.value_or(QStringLiteral("B"))));
    // Only the brackets go: a rebuilt "箱(12个)" would break the name's own rule.
    if (workingRef().value(u"name").isString())
        setValue(QStringLiteral("name"),
                 JsonValue(unit_dialog_rules::strippedName(textOf(QStringLiteral("name")))));
    rebuildForm();
}

void AddUnitDialog::buildForm(QWidget* form, QVBoxLayout* rows) {
    const QString type = textOf(QStringLiteral("unitType"));
    if (editing()) {
        addReadOnlyRow(
            form, rows, QStringLiteral("单位类型"),
            new ShowDic(QStringLiteral("basic_unit_type"),
                        type.isEmpty() ? std::nullopt : std::optional<QString>(type), false, {}, form));
    } else {
        DictionaryComboBoxConfig config;
        config.type = QStringLiteral("basic_unit_type");
        config.value = type.isEmpty() ? std::nullopt : std::optional<QString>(type);
        config.onChanged = [this](const std::optional<DictionaryVo>& entry) {
            const std::optional<QString> picked =
                entry && !entry->value.isEmpty() ? std::optional<QString>(entry->value) : std::nullopt;
            if (picked.value_or(QStringLiteral("B")) == textOf(QStringLiteral("unitType")))
                return;
            // The box is rebuilt: it must not be deleted inside its own signal.
            QMetaObject::invokeMethod(
                this, [this, picked] { chooseType(picked); }, Qt::QueuedConnection);
        };
        auto* box = new DictionaryComboBox(config, form);
        box->setObjectName(QStringLiteral("masterDataField-unitType"));
        addRow(form, rows, QStringLiteral("单位类型"), true, box);
    }
    TextInputConfig name;
    name.value = textOf(QStringLiteral("name"));
    name.isRequired = true;
    name.validator = [](const QString& text) {
        return unit_dialog_rules::nameError(text).value_or(QString());
    };
    name.onChanged = [this](const QString& text) { setValue(QStringLiteral("name"), JsonValue(text)); };
    auto* nameInput = new TextInput(name, form);
    nameInput->setObjectName(QStringLiteral("masterDataField-name"));
    addRow(form, rows, QStringLiteral("单位名称"), true, nameInput, true);
    registerRequired(nameInput);

    SelectUnitOptions refer;
    refer.value = unitToolingText(working().value(u"referUnitId"));
    refer.unitType = type.isEmpty() ? QStringLiteral("B") : type;
    refer.onChanged = [this](const std::shared_ptr<UnitVo>& unit) {
        setValue(QStringLiteral("referUnitId"), unit && unit->id ? JsonValue(*unit->id) : JsonValue());
    };
    auto* referPicker = new SelectUnit(refer, form);
    addPickerRow(form, rows, QStringLiteral("基准单位"), QStringLiteral("referUnitId"), false, referPicker);

    DecimalBoxConfig quantity;
    const JsonValue& stored = working().value(u"quantity");
    if (stored.isString() && !stored.toString().isEmpty())
        quantity.value = Decimal::parse(stored.toString());
    else if (stored.isNumber())
        quantity.value = Decimal::parse(stored.toNumber().text());
    quantity.precision = 4;
    quantity.onChanged = [this](const std::optional<Decimal>& value) {
        setValue(QStringLiteral("quantity"), value ? JsonValue(value->toString()) : JsonValue());
    };
    addPickerRow(form, rows, QStringLiteral("换算数量"), QStringLiteral("quantity"), false,
                 new DecimalBox(quantity, form));

    VMSwitch::Config allow;
    allow.value = working().value(u"allowPoint") == JsonValue(true);
    allow.onChanged = [this](bool on) { setValue(QStringLiteral("allowPoint"), JsonValue(on)); };
    addPickerRow(form, rows, QStringLiteral("允许小数"), QStringLiteral("allowPoint"), false,
                 new VMSwitch(allow, form));
    // The optional fields' labels are grey.
    for (FormLabel* row : form->findChildren<FormLabel*>()) {
        const QString text = row->labelView()->text();
        if (text.contains(QStringLiteral("基准单位")) || text.contains(QStringLiteral("换算数量")) ||
            text.contains(QStringLiteral("允许小数")))
            row->labelView()->setStyleSheet(QStringLiteral("color: #FF6D737C;"));
    }
}

// ---- AddToolingDialog ---------------------------------------------------------------------

AddToolingDialog::AddToolingDialog(const BasicLocalVo* record, MasterDataDialogs* dialogs, QWidget* parent)
    : MasterDataDialog({QStringLiteral("工装"), QStringLiteral("tooling"), QStringLiteral("tooling"), 560},
                       record, parent)
    , _dialogs(dialogs) {
    setObjectName(QStringLiteral("addToolingDialog"));
    if (!record)
        setValue(QStringLiteral("compatibleMachineTypes"), JsonValue(JsonArray()));
    finishSetup();
}

void AddToolingDialog::reloadFinished(bool gotRecord) {
    _loadFailed = !gotRecord;
}

void AddToolingDialog::buildForm(QWidget* form, QVBoxLayout* rows) {
    _retry = nullptr;
    if (loading()) {
        auto* ring = new QProgressBar(form);
        ring->setObjectName(QStringLiteral("toolingLoadingRing"));
        ring->setRange(0, 0);
        ring->setTextVisible(false);
        ring->setFixedHeight(6);
        ring->setContentsMargins(24, 24, 24, 24);
        rows->addSpacing(24);
        rows->addWidget(ring);
        return;
    }
    if (_loadFailed) {
        _retry = new QPushButton(QStringLiteral("重新读取工装"), form);
        _retry->setObjectName(QStringLiteral("toolingRetry"));
        connect(_retry, &QPushButton::clicked, this, [this] {
            _loadFailed = false;
            startReload();
        });
        rows->addWidget(_retry, 0, Qt::AlignCenter);
        return;
    }
    rows->addWidget(unitToolingNote(QStringLiteral("每条工装代表一件可独立占用的实物或整套工装。"), form, 0));
    addTextRow(form, rows, QStringLiteral("工装名称"), QStringLiteral("name"), true,
               QStringLiteral("如：M16-A、定位夹具01"));
    SelectMasterDataConfig types;
    types.dialogs = _dialogs;
    QStringList ids;
    const JsonValue& list = working().value(u"compatibleMachineTypes");
    if (list.isArray()) {
        for (const JsonValue& t : list.toArray()) {
            if (t[u"id"].isString())
                ids << t[u"id"].toString();
        }
    }
    types.values = ids;
    types.onMultiChanged = [this](const QList<BasicLocalVoPtr>& records) {
        JsonArray picked;
        for (const BasicLocalVoPtr& r : records) {
            if (r)
                picked.append(r->toJson());
        }
        setValue(QStringLiteral("compatibleMachineTypes"), JsonValue(std::move(picked)));
    };
    addPickerRow(form, rows, QStringLiteral("兼容设备类型"), QStringLiteral("compatibleMachineTypes"), false,
                 new SelectMachineType(types, form));
    rows->addWidget(
        unitToolingNote(QStringLiteral("留空表示无额外机型限制；不代表已验证所有设备均可安装。"), form, 120));
    VMSwitch::Config release;
    release.value = working().value(u"disassemblyRequired") == JsonValue(true);
    release.label = QStringLiteral("需要拆卸");
    release.offLabel = QStringLiteral("加工完成释放");
    release.onChanged = [this](bool on) { setValue(QStringLiteral("disassemblyRequired"), JsonValue(on)); };
    addPickerRow(form, rows, QStringLiteral("是否需要拆卸"), QStringLiteral("disassemblyRequired"), false,
                 new VMSwitch(release, form));
    rows->addWidget(unitToolingNote(QStringLiteral("需要拆卸时由后续拆卸规则决定释放时刻。"), form, 120));
    addTextRow(form, rows, QStringLiteral("备注"), QStringLiteral("memo"), false);
}

bool AddToolingDialog::validateForm() {
    return !_loadFailed && MasterDataDialog::validateForm();
}

JsonValue AddToolingDialog::saveBody() const {
    JsonObject body = MasterDataDialog::saveBody().toObject();
    // The list always goes, empty when none was chosen.
    if (!body.value(u"compatibleMachineTypes").isArray())
        body.insert(QStringLiteral("compatibleMachineTypes"), JsonValue(JsonArray()));
    return JsonValue(std::move(body));
}

void AddToolingDialog::onSaved(const BasicLocalVoPtr& record) {
    if (!record || !record->tenantId)
        return;
    if (LocalBLoC* local = BlocProvider::of(this).local(QStringLiteral("tooling")))
        local->add(record);
}
