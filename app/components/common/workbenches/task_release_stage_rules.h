#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct ScheduleReleaseStageVo;

// The rules of the release stage list: request bodies, paging, the lines of a stage card and
// its actions.
namespace release_stage {

inline constexpr qint64 kPageSize = 10;

// Whether the task has a dispatched processing or external stage.
enum class Dispatch { unknown, yes, no };

// The conditions with the page size and, past the first row, `begin`.
JsonObject pageBody(const JsonObject& conditions, qint64 begin);
// The dispatch check of a task: one row of its processing or external stages.
JsonObject dispatchCheckBody(const QString& taskId);
// "上一页" reads from here: ten rows back, held within 0 and the total.
qint64 previousBegin(qint64 begin, qint64 total);
bool hasPrevious(qint64 begin);
bool hasNext(qint64 begin, qint64 total);
// "1-10 / 共 23 条"; "0 条" for none.
QString pagerText(qint64 begin, qint64 rows, qint64 total);

// Dispatched, in progress, or its completion voided.
bool isOpen(const ScheduleReleaseStageVo& stage);
// "登记阶段完成 / 查看事实", "查看普通事实", or empty when the phase has no setup facts.
QString setupAction(const ScheduleReleaseStageVo& stage);
bool offersMaintain(const ScheduleReleaseStageVo& stage, bool mayMaintain);
// The employee input of the maintenance dialog; empty for an external cycle.
QString maintainEmployeeLabel(const std::optional<QString>& phase);

// A name of a dictionary: none when the dictionary does not know the id.
using NameLookup = std::function<std::optional<QString>(const QString& ns, const QString& id)>;
// The time of a planned phase: `windowStart` (UTC) plus the offset, at UTC+08:00.
QString phaseTime(const std::optional<QString>& windowStart, const std::optional<qint64>& millis);
// The card's lines, top to bottom; the dispatch line only for a dialog opened for a task.
QStringList cardLines(const ScheduleReleaseStageVo& stage, const NameLookup& names,
                      std::optional<Dispatch> dispatch);

}  // namespace release_stage
