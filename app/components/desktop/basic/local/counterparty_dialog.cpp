#include "components/desktop/basic/local/counterparty_dialog.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "model/sys/user_node_vo.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/detached_task.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

std::optional<QString> counterpartyText(const JsonValue& value) {
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The assignment service keeps the bodies out of the request log.
HttpRequestOptions counterpartyOptions(const HttpCancelToken& token) {
    HttpRequestOptions options;
    options.extra.insert(QStringLiteral("sensitiveLog"), true);
    options.cancelToken = token;
    return options;
}

counterparty::Contact counterpartyMember(const JsonValue& member) {
    const QString name = member[u"name"].isString() ? member[u"name"].toString() : QString();
    return {counterpartyText(member[u"userId"]), name.isEmpty() ? QStringLiteral("未命名用户") : name};
}

// A read of the service: a status other than 200 or success false is a failed transport.
const JsonObject& counterpartyBody(const HttpResponse& reply) {
    const JsonObject* body = reply.data.asObject();
    if (reply.statusCode != 200 || !body || body->value(u"success") == JsonValue(false))
        throw HttpException(HttpErrorKind::badResponse, reply.request, QStringLiteral("读取失败"), reply);
    return *body;
}

}  // namespace

QString counterparty::key(CounterpartyType type) {
    switch (type) {
        case CounterpartyType::supplier:
            return QStringLiteral("supplier");
        case CounterpartyType::partner:
            return QStringLiteral("partner");
        case CounterpartyType::customer:
            break;
    }
    return QStringLiteral("customer");
}

QString counterparty::wire(CounterpartyType type) {
    return key(type).toUpper();
}

QString counterparty::label(CounterpartyType type) {
    switch (type) {
        case CounterpartyType::supplier:
            return QStringLiteral("供应商");
        case CounterpartyType::partner:
            return QStringLiteral("加工商");
        case CounterpartyType::customer:
            break;
    }
    return QStringLiteral("客户");
}

bool counterparty::ordinaryDirty(CounterpartyType type, bool isNew, const JsonObject& saved,
                                 const Edited& edited) {
    if (isNew)
        return true;
    if (type == CounterpartyType::customer &&
        edited.deliveryMode != counterpartyText(saved.value(u"deliveryMode")))
        return true;
    if (edited.name != counterpartyText(saved.value(u"name")).value_or(QString()))
        return true;
    const std::optional<QString> linked =
        type == CounterpartyType::customer ? std::nullopt : counterpartyText(saved.value(u"relationUserId"));
    return edited.relationUserId != linked;
}

bool counterparty::assignmentDirty(const std::optional<Contact>& loaded,
                                   const std::optional<Contact>& chosen) {
    const auto id = [](const std::optional<Contact>& c) { return c ? c->id : std::nullopt; };
    return id(loaded) != id(chosen) || loaded.has_value() != chosen.has_value();
}

JsonObject counterparty::saveBody(CounterpartyType type, const JsonObject& saved, const Edited& edited,
                                  bool assignmentChanged, const std::optional<Contact>& chosen) {
    JsonObject body = saved;
    body.insert(QStringLiteral("name"), JsonValue(edited.name));
    if (type == CounterpartyType::customer) {
        if (edited.deliveryMode)
            body.insert(QStringLiteral("deliveryMode"), JsonValue(*edited.deliveryMode));
    } else {
        body.insert(QStringLiteral("relationUserId"),
                    edited.relationUserId ? JsonValue(*edited.relationUserId) : JsonValue());
    }
    if (assignmentChanged) {
        body.insert(QStringLiteral("internalContact"),
                    chosen && chosen->id
                        ? JsonValue(JsonObject{{QStringLiteral("userId"), JsonValue(*chosen->id)}})
                        : JsonValue(JsonObject{{QStringLiteral("clear"), JsonValue(true)}}));
    }
    return body;
}

JsonObject counterparty::assignmentBody(CounterpartyType type, const QString& counterpartyId,
                                        const std::optional<QString>& userId) {
    JsonObject body{{QStringLiteral("type"), JsonValue(wire(type))},
                    {QStringLiteral("id"), JsonValue(counterpartyId)}};
    if (userId)
        body.insert(QStringLiteral("userId"), JsonValue(*userId));
    else
        body.insert(QStringLiteral("clear"), JsonValue(true));
    return body;
}

QList<counterparty::Contact> counterparty::sortedByName(QList<Contact> contacts) {
    std::stable_sort(contacts.begin(), contacts.end(),
                     [](const Contact& a, const Contact& b) { return a.name < b.name; });
    return contacts;
}

// ---- CounterpartyDialog -------------------------------------------------------------------

CounterpartyDialog::CounterpartyDialog(CounterpartyType type, const BasicLocalVo* record,
                                       MasterDataDialogs* dialogs, QWidget* parent)
    : QWidget(parent), _type(type), _dialogs(dialogs) {
    setObjectName(QStringLiteral("counterpartyDialog-") + counterparty::key(type));
    setMaximumWidth(500);
    setMinimumWidth(460);
    if (record && record->id && !record->id->isEmpty())
        _id = record->id;
    _saved = record ? record->toJson().toObject()
                    : BasicLocalVo::fromJsonByNamespace(counterparty::key(type), JsonValue(JsonObject()))
                          ->toJson()
                          .toObject();
    takeEdited();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CommonDialogTitle::Config title;
    title.title = (editing() ? QStringLiteral("编辑") : QStringLiteral("添加")) + counterparty::label(type);
    title.onClose = [this] {
        if (!_saving)
            cancel();
    };
    layout->addWidget(new CommonDialogTitle(title, this));
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    layout->addWidget(_scroll, 1);
    auto* footerRow = new QHBoxLayout();
    footerRow->setContentsMargins(20, 8, 20, 16);
    footerRow->addStretch();
    _footer = new CommonDialogButton({}, this);
    footerRow->addWidget(_footer);
    layout->addLayout(footerRow);

    const UserDetailBLoC& user = BlocProvider::of(parent ? parent : this).userDetailBLoC();
    _assignmentVisible =
        user.hasResource(QStringLiteral("sys_user_r")) &&
        user.hasResource(QStringLiteral("basic_") + counterparty::key(type) + QStringLiteral("_r"));
    _assignmentWritable = _assignmentVisible && user.hasResource(QStringLiteral("sys_user_w"));
    if (_id)
        startDetached(loadOrdinary());
    if (_assignmentVisible)
        startDetached(loadAssignment());
    rebuild();
}

CounterpartyDialog::~CounterpartyDialog() {
    _cancelToken.cancel();
}

QPushButton* CounterpartyDialog::saveButton() const {
    return _footer->submitButton();
}

void CounterpartyDialog::takeEdited() {
    _edited.name = counterpartyText(_saved.value(u"name")).value_or(QString());
    _edited.relationUserId = _type == CounterpartyType::customer
                                 ? std::nullopt
                                 : counterpartyText(_saved.value(u"relationUserId"));
    if (_type == CounterpartyType::customer)
        _edited.deliveryMode = counterpartyText(_saved.value(u"deliveryMode"));
}

bool CounterpartyDialog::alive() const {
    if (!isWidgetMounted(this))
        return false;
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->alive();
}

bool CounterpartyDialog::ordinaryDirty() const {
    return counterparty::ordinaryDirty(_type, !_id, _saved, _edited);
}

bool CounterpartyDialog::assignmentDirty() const {
    return counterparty::assignmentDirty(_loaded, _chosen);
}

void CounterpartyDialog::setName(const QString& name) {
    _edited.name = name;
    refreshFooter();
}

void CounterpartyDialog::setDeliveryMode(const std::optional<QString>& mode) {
    _edited.deliveryMode = mode;
    refreshFooter();
}

void CounterpartyDialog::chooseContact(const std::optional<counterparty::Contact>& contact) {
    _chosen = contact;
    refreshFooter();
}

void CounterpartyDialog::refreshFooter() {
    CommonDialogButton::Config config;
    config.onCancel = [this] { cancel(); };
    config.cancelEnabled = !_saving;
    config.loading = _saving;
    if (!_recordLoading && !_saving && (ordinaryDirty() || assignmentDirty()))
        config.onSubmit = [this] { startDetached(save()); };
    _footer->setConfig(config);
}

void CounterpartyDialog::rebuild() {
    const bool editable = !_recordLoading && !_saving;
    auto* form = new QWidget(this);
    auto* rows = new QVBoxLayout(form);
    rows->setContentsMargins(24, 16, 24, 8);
    rows->setSpacing(6);
    const double labelWidth = _assignmentVisible ? 120 : 100;
    const auto row = [&](const QString& label, bool required, QWidget* input, bool validated = false) {
        FormLabel::Config config;
        config.label = label;
        config.isRequired = required;
        config.hasValidator = validated;
        config.width = labelWidth;
        rows->addWidget(new FormLabel(config, input, form));
    };

    TextInputConfig name;
    name.value = _edited.name;
    name.isRequired = true;
    name.readOnly = !editable;
    name.onChanged = [this](const QString& text) { setName(text); };
    _nameInput = new TextInput(name, form);
    _nameInput->setObjectName(QStringLiteral("counterpartyName"));
    row(counterparty::label(_type) + QStringLiteral("名称"), true, _nameInput, true);

    if (_type == CounterpartyType::customer) {
        DictionaryComboBoxConfig mode;
        mode.type = QStringLiteral("qum_order_delivery_mode");
        mode.value =
            _edited.deliveryMode && !_edited.deliveryMode->isEmpty() ? _edited.deliveryMode : std::nullopt;
        mode.clearable = true;
        mode.enabled = editable && BlocProvider::of(this).userDetailBLoC().hasResource(
                                       QStringLiteral("basic_customer_delivery_w"));
        // The placeholder is the text of the whole-order entry.
        if (const auto entries = dictionary_pickers::check(nullptr, this, mode.type))
            for (const DictionaryVo& entry : dictionary_pickers::entries(entries, std::nullopt, {}))
                if (entry.value == u"WHOLE")
                    mode.placeholder = entry.text.value_or(QString());
        mode.onChanged = [this](const std::optional<DictionaryVo>& entry) {
            // A cleared input leaves the empty text, which differs from none.
            setDeliveryMode(entry ? entry->value : QString());
        };
        auto* box = new DictionaryComboBox(mode, form);
        box->setObjectName(QStringLiteral("counterpartyDeliveryMode"));
        box->setMinimumWidth(300);
        row(QStringLiteral("默认交付要求"), false, box);
    } else {
        SelectMasterDataConfig user;
        user.value = _edited.relationUserId;
        user.enabled = editable;
        user.onChanged = [this](const BasicLocalVoPtr& picked) {
            _edited.relationUserId = picked ? picked->id : std::nullopt;
            refreshFooter();
        };
        auto* picker = new SelectUser(user, form);
        picker->setObjectName(QStringLiteral("counterpartyRelationUser"));
        row(QStringLiteral("关联用户"), false, picker);
    }

    if (_assignmentVisible) {
        SelectMasterDataConfig contact;
        QList<BasicLocalVoPtr> items;
        for (const counterparty::Contact& c : _candidates) {
            auto vo = std::make_shared<UserNodeVo>();
            vo->id = c.id;
            vo->name = c.name;
            vo->sts = QStringLiteral("Y");
            items << vo;
        }
        contact.items = items;
        if (_chosen) {
            auto shown = std::make_shared<UserNodeVo>();
            shown->id = _chosen->id;
            shown->name = _chosen->name;
            contact.valueVo = shown;
        }
        contact.enabled = _assignmentWritable && _assignmentLoaded && !_assignmentLoading && !_saving;
        contact.placeholder = _assignmentLoading ? QStringLiteral("加载中…") : _assignmentError;
        contact.onChanged = [this](const BasicLocalVoPtr& picked) {
            if (!picked)
                chooseContact(std::nullopt);
            else
                chooseContact(
                    counterparty::Contact{picked->id, picked->name.value_or(QStringLiteral("未命名用户"))});
        };
        auto* picker = new SelectUser(contact, form);
        picker->setObjectName(QStringLiteral("counterpartyContact"));
        row(QStringLiteral("内部对接用户"), false, picker);
    }
    rows->addStretch();
    if (QWidget* old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(form);
    refreshFooter();
}

QCoro::Task<> CounterpartyDialog::loadOrdinary() {
    QPointer<CounterpartyDialog> self(this);
    _recordLoading = true;
    std::optional<JsonObject> body;
    try {
        auto request = CommonDao::load(
            QStringLiteral("basic/") + counterparty::key(_type) + QStringLiteral("/r/load.ajax?") +
            CommonDao::encodedUrl(QString(), JsonObject{{QStringLiteral("id"), JsonValue(*_id)}}).mid(1));
        body = co_await std::move(request);
    } catch (const HttpException&) {
        // The opener's copy stays.
    }
    if (!self || !alive())
        co_return;
    if (body && body->value(u"success") != JsonValue(false)) {
        try {
            _saved = BasicLocalVo::fromJsonByNamespace(counterparty::key(_type), JsonValue(*body))
                         ->toJson()
                         .toObject();
            takeEdited();
        } catch (const std::exception&) {
        }
    }
    _recordLoading = false;
    rebuild();
}

QCoro::Task<> CounterpartyDialog::loadAssignment() {
    QPointer<CounterpartyDialog> self(this);
    _assignmentLoading = true;
    try {
        if (!_id) {
            _assignmentLoaded = true;
        } else {
            HttpRequestOptions options = counterpartyOptions(_cancelToken);
            options.queryParameters.append({QStringLiteral("type"), JsonValue(counterparty::wire(_type))});
            options.queryParameters.append({QStringLiteral("id"), JsonValue(*_id)});
            auto request = AppDio::instance().dio().get(
                QStringLiteral("core/sys/user/r/counterparty_assignment.ajax"), std::move(options));
            const HttpResponse reply = co_await std::move(request);
            if (!self || !alive())
                co_return;
            const JsonObject& body = counterpartyBody(reply);
            const JsonValue& result = body.contains(u"result") ? body.value(u"result") : reply.data;
            _assignmentLoaded = true;
            if (result[u"internalContact"].isObject())
                _loaded = counterpartyMember(result[u"internalContact"]);
            else if (result[u"hasInternalAssignment"] == JsonValue(true))
                _loaded = counterparty::Contact{std::nullopt, QStringLiteral("已指定用户暂不可用")};
            else
                _loaded.reset();
            _chosen = _loaded;
        }
        rebuild();
        if (_assignmentWritable) {
            QList<counterparty::Contact> collected;
            while (true) {
                HttpRequestOptions options = counterpartyOptions(_cancelToken);
                options.queryParameters.append({QStringLiteral("internalOnly"), JsonValue(true)});
                options.queryParameters.append(
                    {QStringLiteral("begin"), JsonValue(qint64(collected.size()))});
                options.queryParameters.append({QStringLiteral("limit"), JsonValue(100)});
                auto request = AppDio::instance().dio().get(
                    QStringLiteral("core/sys/user/r/responsibility_candidates.ajax"), std::move(options));
                const HttpResponse reply = co_await std::move(request);
                if (!self || !alive())
                    co_return;
                const JsonObject& body = counterpartyBody(reply);
                const JsonValue& page = body.contains(u"result") ? body.value(u"result") : reply.data;
                const JsonValue& list = page[u"dataList"];
                const qsizetype count = list.isArray() ? list.toArray().size() : 0;
                for (qsizetype i = 0; i < count; ++i)
                    collected << counterpartyMember(list.toArray().at(i));
                if (count == 0 || page[u"hasMore"] != JsonValue(true))
                    break;
            }
            _candidates = counterparty::sortedByName(std::move(collected));
        }
    } catch (const HttpException&) {
        if (self && alive())
            _assignmentError = _assignmentLoaded ? QStringLiteral("候选用户加载失败")
                                                 : QStringLiteral("内部对接用户加载失败");
    }
    if (!self || !alive())
        co_return;
    _assignmentLoading = false;
    rebuild();
}

BasicLocalVoPtr CounterpartyDialog::savedRecord() const {
    return BasicLocalVo::fromJsonByNamespace(counterparty::key(_type), JsonValue(_saved));
}

QCoro::Task<> CounterpartyDialog::save() {
    if (_saving)
        co_return;
    const bool ordinary = ordinaryDirty();
    const bool assignment = assignmentDirty();
    if (ordinary && (!_nameInput || !_nameInput->validate()))
        co_return;
    QPointer<CounterpartyDialog> self(this);
    _saving = true;
    refreshFooter();
    bool done = false;
    try {
        if (ordinary) {
            const QString path = QStringLiteral("basic/") + counterparty::key(_type) +
                                 (_id ? QStringLiteral("/w/update.do") : QStringLiteral("/w/insert.do"));
            auto request = CommonDao::doSave(
                path, JsonValue(counterparty::saveBody(_type, _saved, _edited, assignment, _chosen)));
            const CommonMessage reply = co_await std::move(request);
            if (self && alive() && reply.success && reply.result.isObject()) {
                _saved = BasicLocalVo::fromJsonByNamespace(counterparty::key(_type), reply.result)
                             ->toJson()
                             .toObject();
                takeEdited();
                done = true;
            }
        } else if (assignment && _id) {
            HttpRequestOptions options = counterpartyOptions(_cancelToken);
            options.data =
                JsonValue(counterparty::assignmentBody(_type, *_id, _chosen ? _chosen->id : std::nullopt));
            auto request = AppDio::instance().dio().post(
                QStringLiteral("core/sys/user/w/counterparty_assignment.do"), std::move(options));
            const HttpResponse reply = co_await std::move(request);
            done = self && alive() && reply.statusCode == 200 && reply.data[u"success"] == JsonValue(true);
        }
    } catch (const HttpException&) {
        // The client has shown it; the input stays.
    }
    if (!self || !alive())
        co_return;
    _saving = false;
    if (!done) {
        refreshFooter();
        co_return;
    }
    const QVariant result = QVariant::fromValue(savedRecord());
    Q_EMIT completed(result);
    completeWorkspaceControl(this, result);
}

void CounterpartyDialog::cancel() {
    Q_EMIT completed(QVariant());
    completeWorkspaceControl(this);
}
