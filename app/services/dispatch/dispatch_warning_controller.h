#pragma once

#include "dao/http_cancel_token.h"
#include "model/dispatch/dispatch_resource_warning_vo.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class DispatchResourceWarningDao;
class TaskVo;

// The resource warnings of one task list. A read walks the tasks in slices of 100 ids,
// one request after another, and publishes only when every slice has arrived; a read that
// a newer read, an invalidation, disposal, the owner going inactive or a change of the
// signed-in identity has overtaken is cancelled and its answers dropped. A task's warning
// is given only while the task still matches the fingerprint taken when the read started.
class DispatchWarningController : public QObject {
    Q_OBJECT
public:
    using ActiveCheck = std::function<bool()>;
    // Who the read belongs to (user and tenant); compared by value.
    using Identity = std::function<QVariant()>;

    DispatchWarningController(ActiveCheck isActive, DispatchResourceWarningDao& dao, Identity identity,
                              QObject* parent = nullptr);

    // Never fails: a failed current read leaves no warnings and notifies once.
    QCoro::Task<> read(QList<TaskVo> tasks);
    void invalidate(bool forget = false);
    // The task's warning, or none when the task changed since the read or was not read.
    std::optional<DispatchTaskResourceWarningVo> result(const TaskVo& task) const;
    void dispose();

    // A stable text of the task's id, status, planned start and end, group and processes.
    static QString observation(const TaskVo& task);

    static constexpr qsizetype sliceSize = 100;

    int generation() const { return _generation; }
    bool disposed() const { return _disposed; }

Q_SIGNALS:
    void changed();

private:
    bool current(int generation, const QVariant& identity) const;
    void notify();

    ActiveCheck _isActive;
    DispatchResourceWarningDao& _dao;
    Identity _identity;
    QHash<QString, DispatchTaskResourceWarningVo> _warnings;
    QStringList _observedOrder;
    QHash<QString, QString> _observations;
    std::optional<HttpCancelToken> _requestToken;
    int _generation = 0;
    bool _disposed = false;
};
