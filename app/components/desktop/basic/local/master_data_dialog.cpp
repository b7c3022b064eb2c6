#include "components/desktop/basic/local/master_data_dialog.h"

#include "components/desktop/basic/select_local.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "dao/common_dao.h"
#include "dao/http_exception.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

QString master_data_dialog::title(const QString& noun, bool editing) {
    return (editing ? QStringLiteral("编辑") : QStringLiteral("添加")) + noun;
}

QString master_data_dialog::loadPath(const QString& typePath, const QString& id) {
    return QStringLiteral("basic/") + typePath + QStringLiteral("/r/load.ajax?id=") +
           QString::fromUtf8(QUrl::toPercentEncoding(id));
}

QString master_data_dialog::savePath(const QString& typePath, bool editing) {
    return QStringLiteral("basic/") + typePath +
           (editing ? QStringLiteral("/w/update.do") : QStringLiteral("/w/insert.do"));
}

JsonObject master_data_dialog::normalized(const QString& ns, const JsonObject& map) {
    const BasicLocalVoPtr record = BasicLocalVo::fromJsonByNamespace(ns, JsonValue(map));
    return record->toJson().toObject();
}

BasicLocalVoPtr master_data_dialog::savedRecord(const QString& ns, const JsonValue& result) {
    if (!result.isObject())
        return {};
    return BasicLocalVo::fromJsonByNamespace(ns, result);
}

// ---- MasterDataDialog ---------------------------------------------------------------------

MasterDataDialog::MasterDataDialog(MasterDataKind kind, const BasicLocalVo* record, QWidget* parent)
    : MasterDataDialog(
          kind,
          // A copy through the record's JSON map: typing never reaches the opener's record.
          record ? record->toJson().toObject() : master_data_dialog::normalized(kind.ns, JsonObject()),
          record && record->id && !record->id->isEmpty(), parent) {}

MasterDataDialog::MasterDataDialog(MasterDataKind kind, JsonObject working, bool editing, QWidget* parent)
    : QWidget(parent), _kind(std::move(kind)), _editing(editing), _working(std::move(working)) {
    setMaximumWidth(_kind.maxWidth);
    setMinimumWidth(std::min(_kind.maxWidth, 460));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config title;
    title.title = master_data_dialog::title(_kind.noun, _editing);
    title.onClose = [this] { cancel(); };
    _title = new CommonDialogTitle(title, this);
    layout->addWidget(_title);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("masterDataDialogScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(_scroll, 1);

    auto* footerRow = new QHBoxLayout();
    footerRow->setContentsMargins(20, 8, 20, 16);
    footerRow->addStretch();
    _footer = new CommonDialogButton({}, this);
    footerRow->addWidget(_footer);
    layout->addLayout(footerRow);
}

void MasterDataDialog::finishSetup() {
    _loading = reloadsAtStart();
    rebuildForm();
    refreshFooter();
    if (_loading)
        startDetached(reload());
}

BasicLocalVoPtr MasterDataDialog::record() const {
    return BasicLocalVo::fromJsonByNamespace(_kind.ns, JsonValue(_working));
}

QPushButton* MasterDataDialog::saveButton() const {
    return _footer->submitButton();
}

QPushButton* MasterDataDialog::cancelButton() const {
    return _footer->cancelButton();
}

void MasterDataDialog::setValue(const QString& key, JsonValue value) {
    _working.insert(key, std::move(value));
}

QString MasterDataDialog::textOf(const QString& key) const {
    const JsonValue& value = _working.value(key);
    return value.isString() ? value.toString() : QString();
}

bool MasterDataDialog::alive() const {
    if (!isWidgetMounted(this))
        return false;
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->alive();
}

void MasterDataDialog::refreshFooter() {
    CommonDialogButton::Config config;
    config.onCancel = [this] { cancel(); };
    config.loading = _saving;
    if (!_loading && canSave())
        config.onSubmit = [this] { startDetached(save()); };
    _footer->setConfig(config);
}

void MasterDataDialog::rebuildForm() {
    _required.clear();
    _requiredPickers.clear();
    // Parented at once: the inputs look up the app's state through their parents.
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("masterDataForm"));
    auto* rows = new QVBoxLayout(form);
    rows->setContentsMargins(24, 16, 24, 8);
    rows->setSpacing(6);
    buildForm(form, rows);
    rows->addStretch();
    // Read-only until the reload has answered: a late reload would replace what was typed.
    form->setEnabled(!_loading);
    // The old form may be mid-signal (a rebuild asked for by one of its inputs): it goes later.
    if (QWidget* old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(form);
    _form = form;
}

QWidget* MasterDataDialog::addRow(QWidget* form, QVBoxLayout* rows, const QString& label, bool required,
                                  QWidget* input, bool validated) {
    FormLabel::Config config;
    config.label = label;
    config.isRequired = required;
    config.hasValidator = validated;
    config.width = 110;
    auto* row = new FormLabel(config, input, form);
    rows->addWidget(row);
    return row;
}

TextInput* MasterDataDialog::addTextRow(QWidget* form, QVBoxLayout* rows, const QString& label,
                                        const QString& key, bool required, const QString& placeholder,
                                        const QString& objectName) {
    TextInputConfig config;
    config.value = textOf(key);
    config.placeholder = placeholder;
    config.isRequired = required;
    config.onChanged = [this, key](const QString& text) { setValue(key, JsonValue(text)); };
    auto* input = new TextInput(config, form);
    input->setObjectName(objectName.isEmpty() ? QStringLiteral("masterDataField-") + key : objectName);
    addRow(form, rows, label, required, input, required);
    if (required)
        registerRequired(input);
    return input;
}

void MasterDataDialog::addReadOnlyRow(QWidget* form, QVBoxLayout* rows, const QString& label,
                                      QWidget* value) {
    rows->addWidget(new FormLabelRow(label, QVariant(), value, 110, form));
}

void MasterDataDialog::addPickerRow(QWidget* form, QVBoxLayout* rows, const QString& label,
                                    const QString& key, bool required, QWidget* picker) {
    picker->setObjectName(QStringLiteral("masterDataField-") + key);
    if (!required) {
        addRow(form, rows, label, false, picker);
        return;
    }
    // Pickers have no validation line of their own.
    auto* box = new QWidget(form);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    picker->setParent(box);
    column->addWidget(picker);
    auto* error = new QLabel(box);
    error->setObjectName(QStringLiteral("masterDataError-") + key);
    error->setStyleSheet(QStringLiteral("color: #FFD13438; font-size: 12px;"));
    column->addWidget(error);
    _requiredPickers.append({key, error});
    addRow(form, rows, label, true, box, true);
}

void MasterDataDialog::registerRequired(TextInput* input) {
    _required.append(input);
}

bool MasterDataDialog::validateForm() {
    bool ok = true;
    for (const QPointer<TextInput>& input : _required) {
        if (input && !input->validate())
            ok = false;
    }
    for (const auto& [key, error] : _requiredPickers) {
        const bool missing = textOf(key).isEmpty();
        if (error)
            error->setText(missing ? QStringLiteral("此字段为必填项") : QString());
        ok = ok && !missing;
    }
    return ok;
}

JsonValue MasterDataDialog::saveBody() const {
    return record()->toJson();
}

QString MasterDataDialog::loadUrl() const {
    return master_data_dialog::loadPath(_kind.typePath, textOf(QStringLiteral("id")));
}

QString MasterDataDialog::saveUrl() const {
    return master_data_dialog::savePath(_kind.typePath, _editing);
}

void MasterDataDialog::applyLoaded(const JsonObject& body) {
    _working = master_data_dialog::normalized(_kind.ns, body);
}

QCoro::Task<> MasterDataDialog::reload() {
    QPointer<MasterDataDialog> self(this);
    std::optional<JsonObject> body;
    try {
        auto request = CommonDao::load(loadUrl());
        body = co_await std::move(request);
    } catch (...) {
        // The client has shown the failure; the dialog keeps the opener's copy.
        debugPrint(QStringLiteral("读取") + _kind.noun + QStringLiteral("失败: ") +
                   describeError(std::current_exception()));
    }
    if (!self || !alive())
        co_return;
    bool got = false;
    if (body && !body->isEmpty()) {
        try {
            applyLoaded(*body);
            got = true;
        } catch (...) {
            debugPrint(QStringLiteral("读取") + _kind.noun + QStringLiteral("失败: ") +
                       describeError(std::current_exception()));
        }
    }
    _loading = false;
    reloadFinished(got);
    rebuildForm();
    refreshFooter();
}

void MasterDataDialog::startReload() {
    if (_loading)
        return;
    _loading = true;
    rebuildForm();
    refreshFooter();
    startDetached(reload());
}

QCoro::Task<> MasterDataDialog::save() {
    if (_saving || _loading || !canSave())
        co_return;
    if (!validateForm())
        co_return;
    QPointer<MasterDataDialog> self(this);
    _saving = true;
    refreshFooter();
    CommonMessage reply;
    bool answered = false;
    try {
        auto request = CommonDao::doSave(saveUrl(), saveBody());
        reply = co_await std::move(request);
        answered = true;
    } catch (const HttpException&) {
        // The client has shown it; the input stays.
    } catch (...) {
        if (self) {
            _saving = false;
            refreshFooter();
        }
        throw;
    }
    if (!self)
        co_return;
    _saving = false;
    if (!alive())
        co_return;
    refreshFooter();
    if (!answered || !reply.success)
        co_return;
    QVariant result;
    try {
        result = savedResult(reply.result);
    } catch (...) {
        debugPrint(QStringLiteral("保存") + _kind.noun + QStringLiteral("的回复无法读取: ") +
                   describeError(std::current_exception()));
    }
    // A success without the stored record: the dialog stays open with its input.
    if (!result.isValid())
        co_return;
    Q_EMIT completed(result);
    completeWorkspaceControl(this, result);
}

QVariant MasterDataDialog::savedResult(const JsonValue& result) {
    const BasicLocalVoPtr saved = master_data_dialog::savedRecord(_kind.ns, result);
    if (!saved)
        return {};
    onSaved(saved);
    return QVariant::fromValue(saved);
}

void MasterDataDialog::cancel() {
    Q_EMIT completed(QVariant());
    completeWorkspaceControl(this);
}
