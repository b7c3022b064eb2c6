#include "pages/desktop/config/user_responsibility_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/navigator.h"
#include "dao/app_dio.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/app_text_styles.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

HttpRequestOptions responsibilityDialogOptions(HttpCancelToken cancelToken) {
    HttpRequestOptions options;
    // The text may name people and places: keep it out of the request log.
    options.extra.insert(QStringLiteral("sensitiveLog"), true);
    options.cancelToken = std::move(cancelToken);
    return options;
}

}  // namespace

CoordinationMemberVo CoordinationMemberVo::fromJson(const JsonValue& json) {
    const StrictJsonReader r(json, u"CoordinationMemberVo");
    CoordinationMemberVo vo;
    vo.userId = r.string(u"userId").value_or(QString());
    vo.name = r.string(u"name");
    vo.responsibilityText = r.string(u"responsibilityText");
    vo.internal = r.boolean(u"internal");
    return vo;
}

QCoro::Task<CoordinationMemberVo> TenantResponsibilityDao::loadResponsibility(QString userId,
                                                                              HttpCancelToken cancelToken) {
    HttpRequestOptions options = responsibilityDialogOptions(std::move(cancelToken));
    options.queryParameters.append({QStringLiteral("userId"), JsonValue(userId)});
    auto request = AppDio::instance().dio().get(QStringLiteral("core/sys/user/r/responsibility.ajax"),
                                                std::move(options));
    const HttpResponse reply = co_await std::move(request);
    const JsonObject* body = reply.data.asObject();
    if (reply.statusCode != 200 || !body)
        throw StateError(QStringLiteral("读取职责失败"));
    if (const JsonValue* success = body->find(u"success"); success && success->isBool() && !success->toBool())
        throw StateError(QStringLiteral("读取职责失败"));
    const JsonValue* member = body->find(u"member");
    const JsonValue* counterparties = body->find(u"counterparties");
    if (!member || !member->isObject() || !counterparties || !counterparties->isArray())
        throw StateError(QStringLiteral("读取职责失败"));
    co_return CoordinationMemberVo::fromJson(*member);
}

QCoro::Task<CommonMessage> TenantResponsibilityDao::saveResponsibility(QString userId,
                                                                       QString responsibilityText,
                                                                       HttpCancelToken cancelToken) {
    HttpRequestOptions options = responsibilityDialogOptions(std::move(cancelToken));
    JsonObject body;
    body.insert(QStringLiteral("userId"), userId);
    body.insert(QStringLiteral("responsibilityText"), responsibilityText);
    options.data = JsonValue(std::move(body));
    auto request = AppDio::instance().dio().post(QStringLiteral("core/sys/user/w/responsibility.do"),
                                                 std::move(options));
    const HttpResponse reply = co_await std::move(request);
    if (reply.statusCode != 200)
        throw StateError(QStringLiteral("保存职责失败"));
    co_return CommonMessage::fromJson(reply.data);
}

UserResponsibilityDialog::UserResponsibilityDialog(BlocProvider& provider, QString userId,
                                                   std::optional<QString> userName, QWidget* parent)
    : QWidget(parent), _provider(provider), _userId(std::move(userId)), _userName(std::move(userName)) {
    setObjectName(QStringLiteral("userResponsibilityDialog"));
    setMaximumWidth(500);
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* titleBar = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(20, 14, 12, 8);
    _titleLabel = new QLabel(titleBar);
    _titleLabel->setObjectName(QStringLiteral("responsibilityTitle"));
    _titleLabel->setFont(AppTextStyles::style(18, 600).font);
    titleLayout->addWidget(_titleLabel, 1);
    _close = new QPushButton(QStringLiteral("✕"), titleBar);
    _close->setObjectName(QStringLiteral("responsibilityClose"));
    _close->setFlat(true);
    _close->setFixedSize(28, 28);
    connect(_close, &QPushButton::clicked, this, [this] { close(QVariant()); });
    titleLayout->addWidget(_close);
    layout->addWidget(titleBar);

    auto* bodyHost = new QWidget(this);
    _stack = new QStackedLayout(bodyHost);
    _ring = new QLabel(QStringLiteral("加载中..."), bodyHost);
    _ring->setObjectName(QStringLiteral("responsibilityLoading"));
    static_cast<QLabel*>(_ring)->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_ring);
    auto* reloadHost = new QWidget(bodyHost);
    auto* reloadLayout = new QVBoxLayout(reloadHost);
    _reload = new QPushButton(QStringLiteral("重新加载职责"), reloadHost);
    _reload->setObjectName(QStringLiteral("responsibilityReload"));
    connect(_reload, &QPushButton::clicked, this, [this] { startDetached(load()); });
    reloadLayout->addWidget(_reload, 0, Qt::AlignCenter);
    _stack->addWidget(reloadHost);
    _form = new QWidget(bodyHost);
    auto* formLayout = new QVBoxLayout(_form);
    formLayout->setContentsMargins(20, 8, 20, 8);
    auto* caption = new QLabel(QStringLiteral("通用职责"), _form);
    caption->setFont(AppTextStyles::bodyStrong().font);
    formLayout->addWidget(caption);
    _editor = new QPlainTextEdit(_form);
    _editor->setObjectName(QStringLiteral("responsibilityEditor"));
    _editor->setPlaceholderText(QStringLiteral("描述负责事项及适用范围，供获准的用户查找"));
    const int line = _editor->fontMetrics().lineSpacing();
    _editor->setMinimumHeight(line * 3 + 16);
    _editor->setMaximumHeight(line * 6 + 16);
    connect(_editor, &QPlainTextEdit::textChanged, this, &UserResponsibilityDialog::refresh);
    formLayout->addWidget(_editor);
    formLayout->addStretch();
    _stack->addWidget(_form);
    layout->addWidget(bodyHost, 1);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(20, 8, 20, 16);
    footer->addStretch();
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("responsibilityCancel"));
    connect(_cancel, &QPushButton::clicked, this, [this] { close(QVariant()); });
    footer->addWidget(_cancel);
    _save = new QPushButton(QStringLiteral("保存"), this);
    _save->setObjectName(QStringLiteral("responsibilitySave"));
    connect(_save, &QPushButton::clicked, this, [this] { startDetached(save()); });
    footer->addWidget(_save);
    layout->addLayout(footer);

    refresh();
    startDetached(load());
}

UserResponsibilityDialog::~UserResponsibilityDialog() {
    _cancelToken.cancel();
}

bool UserResponsibilityDialog::alive() const {
    return isWidgetMounted(this);
}

bool UserResponsibilityDialog::canWrite() const {
    return _provider.userDetailBLoC().hasResource(QStringLiteral("sys_user_w"));
}

QString UserResponsibilityDialog::title() const {
    std::optional<QString> name =
        _member && _member->name && !_member->name->isEmpty() ? _member->name : _userName;
    if (!name || name->isEmpty())
        return QStringLiteral("编辑职责");
    return QStringLiteral("编辑职责 · ") + *name;
}

void UserResponsibilityDialog::refresh() {
    _titleLabel->setText(title());
    _close->setEnabled(!_saving);
    _cancel->setEnabled(!_saving);
    if (_loading)
        _stack->setCurrentIndex(0);
    else if (!_member)
        _stack->setCurrentIndex(1);
    else
        _stack->setCurrentIndex(2);
    _editor->setReadOnly(!canWrite() || _saving);
    const QString loaded = _member ? _member->responsibilityText.value_or(QString()) : QString();
    _save->setEnabled(canWrite() && _member && !_saving && _editor->toPlainText() != loaded);
    _save->setText(_saving ? QStringLiteral("保存中...") : QStringLiteral("保存"));
}

void UserResponsibilityDialog::close(const QVariant& result) {
    Q_EMIT completed(result);
    completeWorkspaceControl(this, result);
}

QCoro::Task<> UserResponsibilityDialog::load() {
    QPointer<UserResponsibilityDialog> self(this);
    _loading = true;
    refresh();
    std::exception_ptr other;
    try {
        auto request = TenantResponsibilityDao::loadResponsibility(_userId, _cancelToken);
        CoordinationMemberVo member = co_await std::move(request);
        if (self && alive()) {
            _member = std::move(member);
            const QSignalBlocker block(_editor);
            _editor->setPlainText(_member->responsibilityText.value_or(QString()));
        }
    } catch (const HttpException&) {
    } catch (const StateError&) {
    } catch (...) {
        other = std::current_exception();
    }
    if (self && alive()) {
        _loading = false;
        refresh();
    }
    if (other)
        std::rethrow_exception(other);
}

QCoro::Task<> UserResponsibilityDialog::save() {
    if (_saving || !_member || !canWrite())
        co_return;
    QPointer<UserResponsibilityDialog> self(this);
    _saving = true;
    refresh();
    std::exception_ptr other;
    try {
        auto request =
            TenantResponsibilityDao::saveResponsibility(_userId, _editor->toPlainText(), _cancelToken);
        const CommonMessage reply = co_await std::move(request);
        if (self && alive() && reply.success) {
            _saving = false;
            close(QVariant(true));
            co_return;
        }
    } catch (const HttpException&) {
    } catch (const StateError&) {
    } catch (...) {
        other = std::current_exception();
    }
    if (self && alive()) {
        _saving = false;
        refresh();
    }
    if (other)
        std::rethrow_exception(other);
}
