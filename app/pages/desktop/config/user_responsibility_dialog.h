#pragma once

#include "dao/http_cancel_token.h"
#include "model/sys/common_message.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

class BlocProvider;
class CommonDialogTitle;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

// A member as the responsibility request answers it.
struct CoordinationMemberVo {
    QString userId;
    std::optional<QString> name;
    std::optional<QString> responsibilityText;
    std::optional<bool> internal;
    static CoordinationMemberVo fromJson(const JsonValue& json);
};

// Reads and saves a member's general responsibility. Bodies stay out of the request log.
class TenantResponsibilityDao {
public:
    // The member; throws StateError for a refusal or a reply without member or counterparties.
    static QCoro::Task<CoordinationMemberVo> loadResponsibility(QString userId, HttpCancelToken cancelToken);
    static QCoro::Task<CommonMessage> saveResponsibility(QString userId, QString responsibilityText,
                                                         HttpCancelToken cancelToken);
};

// Shows and edits the free-text general responsibility of one member; editable with
// "sys_user_w". A successful save closes it with true.
class UserResponsibilityDialog : public QWidget {
    Q_OBJECT
public:
    UserResponsibilityDialog(BlocProvider& provider, QString userId, std::optional<QString> userName,
                             QWidget* parent = nullptr);
    ~UserResponsibilityDialog() override;

    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const std::optional<CoordinationMemberVo>& member() const { return _member; }
    QString title() const;
    QPlainTextEdit* editor() const { return _editor; }
    QPushButton* saveButton() const { return _save; }
    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* reloadButton() const { return _reload; }

    QCoro::Task<> load();
    QCoro::Task<> save();

Q_SIGNALS:
    void completed(const QVariant& result);

private:
    void refresh();
    bool alive() const;
    bool canWrite() const;
    void close(const QVariant& result);

    BlocProvider& _provider;
    QString _userId;
    std::optional<QString> _userName;
    HttpCancelToken _cancelToken;
    std::optional<CoordinationMemberVo> _member;
    bool _loading = true;
    bool _saving = false;

    QLabel* _titleLabel;
    QPushButton* _close;
    QStackedLayout* _stack;
    QWidget* _ring;
    QPushButton* _reload;
    QWidget* _form;
    QPlainTextEdit* _editor;
    QPushButton* _cancel;
    QPushButton* _save;
};
