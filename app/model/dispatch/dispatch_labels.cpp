#include "model/dispatch/dispatch_labels.h"

#include "model/dispatch/dispatch_adoption_vo.h"
#include "utils/decimal.h"

#include <QStringList>
#include <initializer_list>
#include <utility>

namespace {

using DispatchLabelTable = std::initializer_list<std::pair<const char16_t*, const char16_t*>>;

QString dispatchLabelOf(const std::optional<QString>& code, DispatchLabelTable table,
                        const QString& otherwise) {
    if (code) {
        for (const auto& [key, label] : table) {
            if (*code == QStringView(key))
                return QString::fromUtf16(label);
        }
    }
    return otherwise;
}

}  // namespace

namespace DispatchLabels {

QString resourceKind(const std::optional<QString>& kind) {
    return dispatchLabelOf(kind, {{u"MACHINE", u"设备"}, {u"EMPLOYEE", u"员工"}, {u"TOOLING", u"工装"}},
                           QStringLiteral("类型未记录"));
}

QString quantity(const std::optional<DispatchSourceQuantityVo>& q) {
    if (!q)
        return QStringLiteral("未知");
    QString text = q->displayAmount ? *q->displayAmount + q->displayUnitName.value_or(QString())
                                    : q->baseAmount.value_or(QString()) + q->baseUnitName.value_or(QString());
    if (q->rounded == true)
        text += QStringLiteral("（显示已舍入）");
    return text;
}

QString adoption(const std::optional<QString>& code) {
    return dispatchLabelOf(code,
                           {{u"REGISTERED_IN_PROCESS", u"已登记在制"},
                            {u"INFERRED_IN_PROCESS", u"推定在制"},
                            {u"QUEUED", u"默认排队"},
                            {u"INACTIVE", u"历史派工"}},
                           QStringLiteral("采用待核实"));
}

QString setupBasis(const std::optional<QString>& code) {
    return dispatchLabelOf(code,
                           {{u"FACT", u"已登记准备事实"},
                            {u"INFERENCE", u"来自加工历史的推定"},
                            {u"TAKEOVER_ASSUMPTION", u"启用接管假设"}},
                           QStringLiteral("待核实"));
}

QString setupState(const DispatchSetupVo& setup) {
    return setup.ready == true ? QStringLiteral("准备已具备") : QStringLiteral("未就绪 / 保留待处理");
}

QString workEmployee(const DispatchWorkVo& work) {
    if (work.processingEmployeeConstrained == false)
        return QStringLiteral("未约束");
    QStringList ids;
    for (const DispatchSourceResourceVo& resource :
         work.resources.value_or(std::vector<DispatchSourceResourceVo>())) {
        if (resource.kind == QStringLiteral("EMPLOYEE"))
            ids.append(resource.name.value_or(resource.id.value_or(QString())));
    }
    return ids.isEmpty() ? QStringLiteral("未指派 / 待核实") : ids.join(QStringLiteral("、"));
}

bool offersSupplement(const std::optional<DispatchSourceQuantityVo>& uncovered) {
    const std::optional<Decimal> amount =
        uncovered ? Decimal::tryParse(uncovered->baseAmount.value_or(QString())) : std::nullopt;
    return amount && *amount > Decimal(0);
}

QString intervalState(const std::optional<QString>& state) {
    return dispatchLabelOf(state, {{u"AVAILABLE", u"可用"}, {u"UNAVAILABLE", u"不可用"}},
                           QStringLiteral("未知"));
}

QString intervalReason(const std::optional<QString>& reason) {
    return dispatchLabelOf(reason,
                           {{u"REGULAR_WORK", u"常规工作"},
                            {u"REGULAR_REST", u"常规休息"},
                            {u"NO_CALENDAR", u"缺少日历覆盖"},
                            {u"MISSING_VERSION", u"精确规则版本缺失"},
                            {u"HOLIDAY", u"节假日扣除"},
                            {u"OVERTIME", u"明确加班"},
                            {u"UNKNOWN_END", u"维护/停机结束未知"},
                            {u"FINAL_BLOCK", u"请假/维护/停机最终扣除"}},
                           QStringLiteral("来源未明确"));
}

QString releasePhase(const std::optional<QString>& phase) {
    if (!phase)
        return QStringLiteral("阶段未知");
    return dispatchLabelOf(phase,
                           {{u"PREPARE", u"准备"},
                            {u"PROCESSING", u"加工"},
                            {u"EXTERNAL_CYCLE", u"外部周期"},
                            {u"DISMANTLE", u"拆卸"},
                            {u"TOOL_RELEASE", u"解除保留"}},
                           *phase);
}

QString releaseLifecycle(const std::optional<QString>& lifecycle) {
    return dispatchLabelOf(lifecycle,
                           {{u"DISPATCHED", u"已派待执行"},
                            {u"IN_PROGRESS", u"执行中（部分完成）"},
                            {u"COMPLETED", u"实际已完成"},
                            {u"ENDED", u"已明确结束"},
                            {u"COMPLETION_VOIDED", u"完成事实已撤销"},
                            {u"EXECUTION_UNAVAILABLE", u"执行不可读取"}},
                           QStringLiteral("执行状态未知"));
}

QString applicabilityReason(const std::optional<QString>& reason) {
    return dispatchLabelOf(reason,
                           {{u"task_machine_changed", u"当前工单已更换设备"},
                            {u"task_tooling_changed", u"当前工单已更换工装"},
                            {u"physical_context_unknown", u"原物理上下文未知"}},
                           QStringLiteral("未知"));
}

}  // namespace DispatchLabels
