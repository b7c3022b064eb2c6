#include "components/common/workbenches/task_card_rules.h"

#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "model/external/external_cycle_value.h"
#include "utils/date_format_utils.h"

#include <algorithm>

namespace task_card {

namespace {

constexpr qint64 kTaskCardWarningSeconds = 259200;

const QColor kTaskCardRed(0xE7, 0x4C, 0x3C);
const QColor kTaskCardOrange(0xF3, 0x9C, 0x12);
const QColor kTaskCardGrey(0x7F, 0x8C, 0x8D);
const QColor kTaskCardGreen(0x2E, 0xCC, 0x71);
const QColor kTaskCardMuted(0x95, 0xA5, 0xA6);
const QColor kTaskCardAccent(0x37, 0x80, 0xF4);

bool taskCardIsExternalType(const std::optional<QString>& type) {
    return type == QStringLiteral("Purchase") || type == QStringLiteral("Outsource");
}

}  // namespace

qint64 secondsBetween(const IsoDateTime& a, const IsoDateTime& b) {
    // Integer division truncates toward zero.
    return (b.wallMicroseconds() - a.wallMicroseconds()) / 1000000;
}

RemainingStatus remainingStatus(std::optional<qint64> remaining) {
    if (!remaining)
        return RemainingStatus::isLong;
    if (*remaining < 0)
        return RemainingStatus::isUrgent;
    if (*remaining < kTaskCardWarningSeconds)
        return RemainingStatus::isWarning;
    return RemainingStatus::isLong;
}

TaskTiming timing(const TaskVo& task, const IsoDateTime& now) {
    TaskTiming t;
    if (task.planTime)
        t.remaining = secondsBetween(now, *task.planTime);
    t.status = remainingStatus(t.remaining);
    if (task.finishTime && task.planTime)
        t.finishMargin = secondsBetween(*task.finishTime, *task.planTime);
    const IsoDateTime end = task.finishTime ? *task.finishTime : now;
    if (task.plannedStartTime && task.plannedStartTime->wallMicroseconds() < end.wallMicroseconds())
        t.elapsed = secondsBetween(*task.plannedStartTime, end);
    return t;
}

QString displayStatusCode(const TaskVo& task) {
    const QString sts = task.sts.value_or(QString());
    if (task.repairTask.value_or(false) && sts == QStringLiteral("Y"))
        return QStringLiteral("P");
    return sts;
}

QColor statusTextColor(const QString& displayCode) {
    if (displayCode == QStringLiteral("U"))
        return QColor(0xF3, 0x9C, 0x12);
    if (displayCode == QStringLiteral("Y"))
        return QColor(0x34, 0x98, 0xDB);
    return QColor(0x96, 0x9C, 0xA6);
}

QColor statusBackground(const std::optional<QString>& sts) {
    if (sts == QStringLiteral("U"))
        return QColor(0xFE, 0xF9, 0xE7);
    if (sts == QStringLiteral("Y"))
        return QColor(0xE8, 0xF4, 0xFD);
    return QColor(0xF1, 0xF4, 0xF9);
}

std::optional<QString> forceFinishReason(const TaskVo& task) {
    if (task.sts != QStringLiteral("E") || !task.forceFinishReason)
        return std::nullopt;
    const QString reason = task.forceFinishReason->trimmed();
    if (reason.isEmpty())
        return std::nullopt;
    return reason;
}

double progressPercent(const TaskVo& task) {
    // The card paints whatever comes: a missing or zero target shows 0, never a failure.
    if (!task.finishAmount || !task.realAmount || task.realAmount->isZero())
        return 0;
    const double percent = (*task.finishAmount / *task.realAmount * Decimal::parse(u"100")).toDouble();
    return std::clamp(percent, 0.0, 100.0);
}

QString percentText(double percent) {
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

QColor finishedAmountColor(const TaskVo& task) {
    const Decimal zero;
    const Decimal finished = task.finishAmount.value_or(zero);
    const Decimal target = task.realAmount.value_or(zero);
    return finished > zero && finished >= target ? kTaskCardGreen : kTaskCardMuted;
}

QColor badAmountColor(const TaskVo& task) {
    return task.badAmount.value_or(Decimal()) > Decimal() ? kTaskCardRed : kTaskCardMuted;
}

QColor targetAmountColor() {
    return kTaskCardAccent;
}

QColor remainingColor(RemainingStatus status) {
    switch (status) {
        case RemainingStatus::isUrgent:
            return kTaskCardRed;
        case RemainingStatus::isWarning:
            return kTaskCardOrange;
        case RemainingStatus::isLong:
            break;
    }
    return kTaskCardGrey;
}

QColor progressColor(const TaskVo& task, RemainingStatus status) {
    if (task.finishTime)
        return kTaskCardGreen;
    if (status == RemainingStatus::isUrgent)
        return kTaskCardRed;
    return kTaskCardAccent;
}

bool externalByNodeType(const TaskVo& task) {
    return taskCardIsExternalType(task.nodeType);
}

bool externalByStock(const TaskVo& task) {
    return task.stockNode && taskCardIsExternalType(task.stockNode->type);
}

QString dateTimeText(const std::optional<IsoDateTime>& time) {
    return time ? ExternalCycleValue::dateMinute(time) : QString();
}

QString shortExternalDate(const std::optional<IsoDateTime>& time) {
    if (!time)
        return QStringLiteral("未知");
    const QString text = ExternalCycleValue::dateMinute(time);
    // "2024-05-01 08:30" without its year and hyphen.
    if (text.size() > 5 && text.at(4) == QLatin1Char('-'))
        return text.mid(5);
    return text;
}

TaskCardTexts texts(const TaskVo& task, const IsoDateTime& now) {
    TaskCardTexts out;
    const TaskTiming t = timing(task, now);
    const QString cycle = ExternalCycleValue::display(task.externalCycleSeconds);
    const bool stockExternal = externalByStock(task);
    const bool typeExternal = externalByNodeType(task);
    out.finished = task.finishTime.has_value();

    if (stockExternal) {
        out.leftLabel = QStringLiteral("周期 ") + cycle + QStringLiteral(" · 起点");
        out.leftValue = shortExternalDate(task.plannedStartTime);
    } else {
        out.leftLabel = out.finished ? QStringLiteral("总耗时") : QStringLiteral("已耗时");
        out.leftValue = DateFormatUtils::formatDuration(t.elapsed);
    }
    if (typeExternal) {
        out.leftTooltip = QStringLiteral("周期起点：") + ExternalCycleValue::dateMinute(task.plannedStartTime) +
                          QStringLiteral("（北京） · 周期 ") + cycle;
    } else {
        const QString actual =
            task.actualStartTime ? dateTimeText(task.actualStartTime) : QStringLiteral("未登记");
        out.leftTooltip = QStringLiteral("计划开始时间：") + dateTimeText(task.plannedStartTime) +
                          QLatin1Char('\n') + QStringLiteral("实际开始时间：") + actual;
    }

    out.progressLabel = out.finished ? QStringLiteral("最终进度") : QStringLiteral("当前进度");
    out.percent = progressPercent(task);
    out.percentText = percentText(out.percent);
    out.progressColor = progressColor(task, t.status);
    out.rightColor = remainingColor(t.status);

    if (out.finished) {
        out.rightLabel = QStringLiteral("实际完成");
        out.rightValue = dateTimeText(task.finishTime);
        out.finishedLate = t.finishMargin && *t.finishMargin < 0;
    } else {
        if (stockExternal) {
            out.rightLabel = QStringLiteral("预计返回");
            out.rightValue = shortExternalDate(task.planTime);
        } else if (!task.planTime) {
            out.rightLabel = QStringLiteral("计划完工");
            out.rightValue = QStringLiteral("未填写");
        } else {
            out.rightLabel =
                t.status == RemainingStatus::isUrgent ? QStringLiteral("已超时") : QStringLiteral("剩余");
            out.rightValue = DateFormatUtils::formatDuration(t.remaining.value_or(0));
        }
    }
    if (!task.planTime)
        out.rightTooltip = QStringLiteral("计划完工：未填写");
    else if (typeExternal)
        out.rightTooltip = QStringLiteral("预计返回：") + ExternalCycleValue::dateMinute(task.planTime) +
                           QStringLiteral("（北京） · 周期 ") + cycle;
    else
        out.rightTooltip = QStringLiteral("计划完工：") + dateTimeText(task.planTime);
    return out;
}

QString detailsTooltip(const TaskVo& task, bool canSeePrice,
                       const std::function<std::optional<QString>(const QString&)>& userName) {
    QStringList lines;
    lines << QStringLiteral("单号：") + task.code.value_or(QString());
    if (task.singlePrice)
        lines << QStringLiteral("单价：") + (canSeePrice ? task.singlePrice->toString() : QStringLiteral("无权限"));
    if (task.memo && !task.memo->isEmpty())
        lines << QStringLiteral("备注：") + *task.memo;
    std::optional<QString> creator;
    if (task.createUserId && userName)
        creator = userName(*task.createUserId);
    QString creatorLine = QStringLiteral("创建人：") + creator.value_or(QStringLiteral("未知"));
    if (task.createByAi.value_or(false))
        creatorLine += QStringLiteral(" AI");
    lines << creatorLine;
    QString created = QStringLiteral("未知");
    if (task.createDate && !task.createDate->isEmpty()) {
        created = *task.createDate;
        const qsizetype t = created.indexOf(QLatin1Char('T'));
        if (t >= 0)
            created.replace(t, 1, QLatin1Char(' '));
    }
    lines << QStringLiteral("创建时间：") + created;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace task_card
