#pragma once

#include "dao/http_cancel_token.h"
#include "model/release/schedule_release_vo.h"
#include "model/sys/common_page.h"
#include "utils/errors.h"

#include <QCoroTask>
#include <functional>
#include <optional>
#include <vector>

class HttpClient;

// Every failure of a release call. `notWritten` is true only for a write that certainly
// stored nothing: such a write may be changed and sent again; any other failed write is in
// doubt and is settled by reading the receipt, never by sending it again.
class ScheduleReleaseFailure : public TarnoError {
public:
    ScheduleReleaseFailure(bool notWritten, QString code, std::optional<QString> message);

    bool notWritten() const { return _notWritten; }
    const QString& code() const { return _code; }
    // Safe to show; none for transport and shape failures.
    const std::optional<QString>& message() const { return _message; }

private:
    bool _notWritten;
    QString _code;
    std::optional<QString> _message;
};

// Releases solver plans to dispatch, maintains release stages and reads stages, release
// contexts, run summaries, receipts and allocation records.
class ScheduleReleaseDao {
public:
    struct Options {
        HttpClient* client = nullptr;  // none: the app's client
        std::optional<HttpCancelToken> cancelToken;
        std::function<void()> onWriteDispatch;  // called just before each write is sent
        bool silentError = false;
    };

    ScheduleReleaseDao();
    explicit ScheduleReleaseDao(Options options);

    // A share as a new task, or phases onto `source.taskId`; the stored view must echo the
    // request key and name the task and the association.
    QCoro::Task<ScheduleReleaseViewVo> save(ScheduleReleaseRequestVo request);
    QCoro::Task<ScheduleReleaseStageVo> maintain(ScheduleReleaseStageUpdateVo update);
    QCoro::Task<CommonPage> stages(JsonObject filter);
    QCoro::Task<ScheduleReleaseStageVo> stage(QString stageId);
    QCoro::Task<ScheduleReleaseViewVo> context(ScheduleReleaseSourceVo source);
    QCoro::Task<std::vector<ScheduleReleaseViewVo>> summary(QString runId);
    // None when the server knows no release under the key.
    QCoro::Task<std::optional<ScheduleReleaseViewVo>> receipt(QString requestKey);
    QCoro::Task<CommonPage> allocations(JsonObject filter);

    // The text shown for a business rejection: one of the server's known texts as it came,
    // the node-overlap text without its node, or the default of a release or a maintenance.
    static QString businessRejectionMessage(const JsonValue& message, bool maintenance);
    static QString savePath(const ScheduleReleaseRequestVo& request);

private:
    QCoro::Task<JsonValue> request(QString path, JsonValue body, bool get, bool write,
                                   bool maintenance = false);
    QCoro::Task<JsonObject> confirmedResult(QString path, JsonValue body, bool maintenance);

    Options _options;
};
