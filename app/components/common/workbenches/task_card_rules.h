#pragma once

#include "utils/iso_date_time.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class TaskVo;

// How much time is left until a task's planned finish.
enum class RemainingStatus { isLong, isWarning, isUrgent };

// The timing of a task at a moment: all differences are whole seconds, truncated toward zero.
struct TaskTiming {
    std::optional<qint64> remaining;     // planned finish − now; none without a planned finish
    RemainingStatus status = RemainingStatus::isLong;
    std::optional<qint64> finishMargin;  // planned finish − actual finish; negative: late
    qint64 elapsed = 0;                  // from the planned start to the finish or now
};

// The texts and colours of a task card's timing row and header, computed from the task
// and the current time; the widgets only paint them.
struct TaskCardTexts {
    QString leftLabel;
    QString leftValue;
    QString leftTooltip;
    QString progressLabel;
    QString percentText;
    double percent = 0;
    bool finished = false;
    QString rightLabel;   // while not finished
    QString rightValue;   // while not finished; the finish time once finished
    QString rightTooltip;
    bool finishedLate = false;  // "(超时)"
    QColor rightColor;
    QColor progressColor;
};

namespace task_card {

// b − a in whole seconds, truncated toward zero; wall-clock readings, no zone conversion.
qint64 secondsBetween(const IsoDateTime& a, const IsoDateTime& b);
TaskTiming timing(const TaskVo& task, const IsoDateTime& now);
RemainingStatus remainingStatus(std::optional<qint64> remaining);

// "P" for a running repair task, else the status code itself.
QString displayStatusCode(const TaskVo& task);
QColor statusTextColor(const QString& displayCode);
QColor statusBackground(const std::optional<QString>& sts);
// A force-closed task ("E") with a reason that is not blank; the reason trimmed, else none.
std::optional<QString> forceFinishReason(const TaskVo& task);

// finish ÷ target × 100, exact until the end, within 0 .. 100; 0 when either is missing or
// the target is 0.
double progressPercent(const TaskVo& task);
QString percentText(double percent);

QColor finishedAmountColor(const TaskVo& task);
QColor badAmountColor(const TaskVo& task);
QColor targetAmountColor();
QColor remainingColor(RemainingStatus status);
QColor progressColor(const TaskVo& task, RemainingStatus status);

// "Purchase" or "Outsource" by the task's own node type (tooltips) or its stock node's type
// (labels and values).
bool externalByNodeType(const TaskVo& task);
bool externalByStock(const TaskVo& task);

// "yyyy-MM-dd HH:mm"; empty for none.
QString dateTimeText(const std::optional<IsoDateTime>& time);
// "MM-dd HH:mm" of the external date text, or "未知".
QString shortExternalDate(const std::optional<IsoDateTime>& time);

TaskCardTexts texts(const TaskVo& task, const IsoDateTime& now);

// The lines of the task number's tooltip. `userName` gives the creator's name, or none.
QString detailsTooltip(const TaskVo& task, bool canSeePrice,
                       const std::function<std::optional<QString>(const QString&)>& userName);

}  // namespace task_card
