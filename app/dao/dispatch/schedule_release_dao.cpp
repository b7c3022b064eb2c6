#include "dao/dispatch/schedule_release_dao.h"

#include "dao/app_dio.h"
#include "dao/http_client.h"
#include "mes_transport/mes_response_classifier.h"
#include "model/dispatch/vo_field_table.h"

#include <QRegularExpression>

namespace {

// The server's rejection texts that are safe to show as they come.
constexpr const char16_t* kScheduleReleaseKnownMessages[] = {
    u"请提供下达意图",
    u"请使用对应的建单或已有工单阶段下达入口",
    u"排程结果不存在或不可访问",
    u"请求标识已用于不同下达意图",
    u"已有工单不能重新采用整批量",
    u"工单缺少合法实际基础量",
    u"下达关联保存失败",
    u"已有份额的安排请先沿普通工单维护，再补派阶段",
    u"已采用阶段身份或实际设备已变化，请读取原待办并维护",
    u"该工单在本次准备后已下达同类阶段，请读取原待办并重新准备，不能重复下达",
    u"当前工单状态不能新增阶段下达",
    u"阶段师傅不可访问或已停用",
    u"原解除阶段与当前工单设备不符，请维护原准备的待办",
    u"阶段下达保存失败",
    u"下达回执保存失败",
    u"请提供完整排程来源身份",
    u"请选择一个完整份额或已有工单",
    u"请选择不重复的真实阶段",
    u"准备来源不存在或不可访问",
    u"排程来源身份不匹配",
    u"排程正文已清理，不能新增下达",
    u"该结果不是当前可下达结果",
    u"准备正文已清理，不能新增下达",
    u"准备与结果摘要不匹配",
    u"请选择详细计划中的完整生产份额",
    u"原结果缺少该工单的数量来源",
    u"该项不是可派发阶段",
    u"在制占用不能再次派发",
    u"阶段不属于所选生产拥有者；解除必须选择原工单",
    u"缺少原计划日期",
    u"节点不存在或无派工辖区权限",
    u"工单不存在或不可访问",
    u"原完整工序组不可用",
    u"份额不能映射为普通派工",
    u"外部份额缺少冻结所属产品上下文",
    u"该份额的实际物料整批已被下达采用，请核对原关联",
    u"派工数量超出普通存储精度",
    u"单位不存在或不可用",
    u"单位换算链无效",
    u"实际整批须指定流转来源、数量和单位",
    u"实际整批不属于份额的冻结物料来源",
    u"整批采用需要完整对应的输入来源；当前不是单输入整批",
    u"缺少有效节点基础数量比例",
    u"实际量单位不适用于目标节点",
    u"整批已消耗、混合或数量与完整流转来源不符",
    u"实际整批不能把原份额拆小",
    u"该实际整批已有派工采用",
    u"该实际来源已有份额下达，不能再整批采用",
    u"实际整批不满足完整工序组批量规则",
    u"请选择节点所属产品",
    u"单位不适用于节点",
    u"供应商无效",
    u"加工商无效",
    u"计价单位不适用于节点",
    u"工序模板已变更",
    u"节点工序上下文无效",
    u"工序模板无效",
    u"节点工艺已更新，请刷新派工草稿",
    u"工序不可访问",
    u"请先刷新节点的有效工序组配置",
    u"该工单不支持内部资源指派",
    u"员工指派无效",
    u"员工不符合工序要求",
    u"设备指派无效",
    u"设备不符合工序要求",
    u"设备当前不可指派",
    u"当前工单状态不允许指派",
    u"无法修改该工单指派",
    u"下达计划日期不能清空",
    u"请选择已派阶段",
    u"阶段不存在或不可访问",
    u"无权读取或维护该工单阶段",
    u"阶段已变化或已结束／关联完成，请重新读取",
    u"维护阶段请填写至多500字说明",
    u"已有加工／收货记录，请沿普通工单维护",
    u"当前工单不能修改待办，请明确结束或沿普通维护",
    u"阶段预计结束不能早于计划开始",
    u"阶段已变化，请重新读取",
    u"未找到该工单信息",
    u"独立指派不能修改工单数量、单位或工序组",
};

const QString kScheduleReleaseProtocolError = QStringLiteral("java_protocol_error");

}  // namespace

ScheduleReleaseFailure::ScheduleReleaseFailure(bool notWritten, QString code, std::optional<QString> message)
    : TarnoError(message ? *message : code)
    , _notWritten(notWritten)
    , _code(std::move(code))
    , _message(std::move(message)) {}

ScheduleReleaseDao::ScheduleReleaseDao() : ScheduleReleaseDao(Options()) {}

ScheduleReleaseDao::ScheduleReleaseDao(Options options) : _options(std::move(options)) {}

QString ScheduleReleaseDao::businessRejectionMessage(const JsonValue& message, bool maintenance) {
    if (const QString* text = message.asString()) {
        for (const char16_t* known : kScheduleReleaseKnownMessages) {
            if (*text == QStringView(known))
                return *text;
        }
        static const QRegularExpression overlap(QRegularExpression::anchoredPattern(
            QStringLiteral("该节点在本次准备后已有新增派工或承诺量增加「[^\r\n]*"
                           "」，不能确认份额未重叠；请读取该工单并重新准备后下达")));
        if (overlap.match(*text).hasMatch())
            return QStringLiteral(
                "该节点在本次准备后已有新增派工或承诺量增加，不能确认份额未重叠；请读取当前工单并重新准备后下"
                "达。");
    }
    return maintenance
               ? QStringLiteral("MES 拒绝了本次阶段维护；请重读原阶段和工单，核对当前安排及执行事实。")
               : QStringLiteral(
                     "MES "
                     "业务规则拒绝了本次下达，未提供可安全披露的具体原因；请重新读取下达上下文并核对当前业务"
                     "条件。");
}

QString ScheduleReleaseDao::savePath(const ScheduleReleaseRequestVo& request) {
    return request.source && request.source->taskId
               ? QStringLiteral("biz/benches/schedule_w/release_schedule_phases.do")
               : QStringLiteral("biz/benches/w/release_schedule.do");
}

QCoro::Task<JsonValue> ScheduleReleaseDao::request(QString path, JsonValue body, bool get, bool write,
                                                   bool maintenance) {
    if (write && _options.onWriteDispatch)
        _options.onWriteDispatch();
    HttpRequestOptions options;
    options.method = get ? QStringLiteral("GET") : QStringLiteral("POST");
    options.extra.insert(QStringLiteral("sensitiveLog"), true);
    if (_options.silentError)
        options.extra.insert(QStringLiteral("silentError"), true);
    if (get) {
        if (const JsonObject* query = body.asObject()) {
            for (const auto& [key, value] : *query)
                options.queryParameters.append({key, value});
        }
    } else {
        options.data = std::move(body);
    }
    options.cancelToken = _options.cancelToken;
    HttpClient& client = _options.client ? *_options.client : AppDio::instance().dio();

    HttpResponse response;
    try {
        auto sending = client.request(std::move(path), std::move(options));
        response = co_await std::move(sending);
    } catch (const HttpException& failure) {
        if (!failure.response())
            throw ScheduleReleaseFailure(false, QStringLiteral("java_service_unavailable"), std::nullopt);
        response = *failure.response();
    }
    const QString outcomeHeader = response.header(QStringLiteral("X-MES-Write-Outcome"));
    const std::optional<QString> writeOutcome =
        outcomeHeader.isNull() ? std::nullopt : std::optional<QString>(outcomeHeader);
    const std::optional<MesResponseFailure> failure =
        MesResponseClassifier::withoutAction().classify(response.data, response.statusCode, writeOutcome);
    if (!failure)
        co_return response.data;
    const bool business = failure->kind == MesResponseFailureKind::businessRejected;
    bool notWritten = false;
    if (write)
        notWritten = business && maintenance ? writeOutcome == QStringLiteral("not_written")
                                             : failure->confirmedNotWritten;
    const QString message =
        business ? businessRejectionMessage(response.data[QLatin1StringView("message")], maintenance)
                 : failure->message;
    throw ScheduleReleaseFailure(notWritten, failure->code, message);
}

QCoro::Task<JsonObject> ScheduleReleaseDao::confirmedResult(QString path, JsonValue body, bool maintenance) {
    auto sending = request(std::move(path), std::move(body), false, true, maintenance);
    const JsonValue reply = co_await std::move(sending);
    const JsonValue& success = reply[QLatin1StringView("success")];
    const JsonObject* result = reply[QLatin1StringView("result")].asObject();
    if (!reply.isObject() || !success.isBool() || !success.toBool() || !result)
        throw ScheduleReleaseFailure(false, kScheduleReleaseProtocolError, std::nullopt);
    co_return *result;
}

QCoro::Task<ScheduleReleaseViewVo> ScheduleReleaseDao::save(ScheduleReleaseRequestVo request) {
    if (!request.source)
        throw ArgumentError(QStringLiteral("A release needs its source"));
    auto sending = confirmedResult(savePath(request), request.toJson(), false);
    const JsonObject result = co_await std::move(sending);
    ScheduleReleaseViewVo view;
    try {
        view = ScheduleReleaseViewVo::fromJson(JsonValue(result));
    } catch (const FormatException&) {
        throw ScheduleReleaseFailure(false, kScheduleReleaseProtocolError, std::nullopt);
    }
    if (view.requestKey != request.requestKey || !view.task || !view.task->id || !view.associationId)
        throw ScheduleReleaseFailure(false, kScheduleReleaseProtocolError, std::nullopt);
    co_return view;
}

QCoro::Task<ScheduleReleaseStageVo> ScheduleReleaseDao::maintain(ScheduleReleaseStageUpdateVo update) {
    if (update.end && !*update.end)
        update.end.reset();  // sent only as true
    auto sending = confirmedResult(QStringLiteral("biz/benches/schedule_w/maintain_release_stage.do"),
                                   update.toJson(), true);
    const JsonObject result = co_await std::move(sending);
    try {
        co_return ScheduleReleaseStageVo::fromJson(JsonValue(result));
    } catch (const FormatException&) {
        throw ScheduleReleaseFailure(false, kScheduleReleaseProtocolError, std::nullopt);
    }
}

QCoro::Task<CommonPage> ScheduleReleaseDao::stages(JsonObject filter) {
    auto sending = request(QStringLiteral("biz/benches/r/release_stages.ajax"), JsonValue(std::move(filter)),
                           false, false);
    const JsonValue reply = co_await std::move(sending);
    co_return CommonPage::fromJson(JsonValue(VoJson::object(reply, u"ScheduleReleaseDao", u"stages")));
}

QCoro::Task<ScheduleReleaseStageVo> ScheduleReleaseDao::stage(QString stageId) {
    auto sending = request(QStringLiteral("biz/benches/r/release_stage.ajax"),
                           JsonValue(JsonObject{{QStringLiteral("stageId"), stageId}}), true, false);
    co_return ScheduleReleaseStageVo::fromJson(co_await std::move(sending));
}

QCoro::Task<ScheduleReleaseViewVo> ScheduleReleaseDao::context(ScheduleReleaseSourceVo source) {
    auto sending =
        request(QStringLiteral("qum/solver/r/release_context.ajax"), source.toJson(), false, false);
    co_return ScheduleReleaseViewVo::fromJson(co_await std::move(sending));
}

QCoro::Task<std::vector<ScheduleReleaseViewVo>> ScheduleReleaseDao::summary(QString runId) {
    auto sending = request(QStringLiteral("qum/solver/r/release_summary.ajax"),
                           JsonValue(JsonObject{{QStringLiteral("runId"), runId}}), false, false);
    const JsonValue reply = co_await std::move(sending);
    co_return VoCodec<std::vector<ScheduleReleaseViewVo>>::read(reply, u"ScheduleReleaseDao", u"summary");
}

QCoro::Task<std::optional<ScheduleReleaseViewVo>> ScheduleReleaseDao::receipt(QString requestKey) {
    auto sending = request(QStringLiteral("qum/solver/r/release_receipt.ajax"),
                           JsonValue(JsonObject{{QStringLiteral("requestKey"), requestKey}}), true, false);
    const JsonValue reply = co_await std::move(sending);
    if (reply.isNull())
        co_return std::nullopt;
    co_return ScheduleReleaseViewVo::fromJson(reply);
}

QCoro::Task<CommonPage> ScheduleReleaseDao::allocations(JsonObject filter) {
    auto sending =
        request(QStringLiteral("biz/allocation/r/list.ajax"), JsonValue(std::move(filter)), false, false);
    const JsonValue reply = co_await std::move(sending);
    co_return CommonPage::fromJson(JsonValue(VoJson::object(reply, u"ScheduleReleaseDao", u"allocations")));
}
