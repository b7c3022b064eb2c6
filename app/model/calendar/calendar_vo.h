#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A working or break interval of a cycle day, in minutes after 00:00; it may run into the next day.
struct CalendarRuleVo {
    std::optional<QString> kind;
    std::optional<qint64> day;
    std::optional<qint64> startMinute;
    std::optional<qint64> endMinute;

    static CalendarRuleVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarRuleVo&) const = default;
};

// A calendar template: a named cycle of 1 to 56 days and its rules at rule version `versionRevision`.
struct CalendarVo {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> sts;
    std::optional<qint64> revision;
    std::optional<qint64> versionRevision;
    std::optional<qint64> periodDays;
    std::optional<std::vector<CalendarRuleVo>> rules;
    std::optional<QString> requestKey;
    std::optional<qint64> expectedRevision;
    std::optional<bool> enabled;
    std::optional<QString> createDate;
    std::optional<QString> modifyDate;
    std::optional<QString> createUserId;
    std::optional<QString> modifyUserId;

    static CalendarVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarVo&) const = default;
};

// One immutable rule version of a template.
struct CalendarVersionVo {
    std::optional<QString> calendarId;
    std::optional<qint64> revision;
    std::optional<QString> name;
    std::optional<qint64> periodDays;
    std::optional<std::vector<CalendarRuleVo>> rules;

    static CalendarVersionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarVersionVo&) const = default;
};

// One segment of a timeline: a template version applied from `effectiveFrom` up to, not including,
// `effectiveTo`.
struct CalendarSegmentVo {
    std::optional<QString> calendarId;
    std::optional<qint64> versionRevision;
    std::optional<QString> anchorDate;
    std::optional<QString> effectiveFrom;
    std::optional<QString> effectiveTo;

    static CalendarSegmentVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarSegmentVo&) const = default;
};

// The whole dated timeline of one scope and target; a write replaces it.
struct CalendarBindingVo {
    std::optional<QString> id;
    std::optional<QString> scope;
    std::optional<QString> targetId;
    std::optional<qint64> revision;
    std::optional<qint64> expectedRevision;
    std::optional<std::vector<CalendarSegmentVo>> segments;
    std::optional<QString> modifyDate;
    std::optional<QString> modifyUserId;

    static CalendarBindingVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarBindingVo&) const = default;
};

// A dated exception (overtime, holiday, leave, maintenance, downtime) of one scope and target.
struct CalendarExceptionVo {
    std::optional<QString> id;
    std::optional<QString> scope;
    std::optional<QString> targetId;
    std::optional<QString> kind;
    std::optional<QString> start;
    std::optional<QString> end;
    std::optional<QString> memo;
    std::optional<QString> sts;
    std::optional<qint64> revision;
    std::optional<qint64> expectedRevision;
    std::optional<bool> enabled;
    std::optional<QString> requestKey;
    std::optional<QString> createDate;
    std::optional<QString> modifyDate;
    std::optional<QString> createUserId;
    std::optional<QString> modifyUserId;

    static CalendarExceptionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarExceptionVo&) const = default;
};

// An employee or machine of an availability query; `kind` and `id` identify it.
struct CalendarResourceVo {
    std::optional<QString> kind;
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> sts;
    std::optional<QString> teamId;
    std::optional<QString> teamName;
    std::optional<QString> teamSts;
    std::optional<QString> managedAreaId;
    std::optional<QString> healthStatus;

    static CalendarResourceVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarResourceVo&) const = default;
};

// An availability query: up to 62 days for 1 to 50 resources.
struct CalendarQueryVo {
    std::optional<QString> start;
    std::optional<QString> end;
    std::optional<std::vector<CalendarResourceVo>> resources;

    static CalendarQueryVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarQueryVo&) const = default;
};

// One computed interval of a resource.
struct CalendarIntervalVo {
    std::optional<QString> start;
    std::optional<QString> end;
    std::optional<QString> state;
    std::optional<qint64> seconds;
    std::optional<QString> reason;
    std::optional<QString> bindingId;
    std::optional<qint64> bindingRevision;
    std::optional<QString> scope;
    std::optional<QString> calendarId;
    std::optional<qint64> versionRevision;
    std::optional<QStringList> exceptionIds;

    static CalendarIntervalVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarIntervalVo&) const = default;
};

// What keeps a resource's answer from being complete.
struct CalendarConditionVo {
    std::optional<QString> code;
    std::optional<QString> message;

    static CalendarConditionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarConditionVo&) const = default;
};

// The availability answer for one resource, with the sources it used.
struct CalendarResourceResultVo {
    std::optional<CalendarResourceVo> resource;
    std::optional<std::vector<CalendarBindingVo>> bindings;
    std::optional<std::vector<CalendarVersionVo>> versions;
    std::optional<std::vector<CalendarExceptionVo>> exceptions;
    std::optional<std::vector<CalendarIntervalVo>> intervals;
    std::optional<std::vector<CalendarConditionVo>> conditions;

    static CalendarResourceResultVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarResourceResultVo&) const = default;
};

// The server's answer to an availability query.
struct CalendarAvailabilityVo {
    std::optional<QString> start;
    std::optional<QString> end;
    std::optional<QString> readAt;
    std::optional<QString> businessZone;
    std::optional<QString> algorithmVersion;
    std::optional<QString> sourceDigest;
    std::optional<bool> conditionsClear;
    std::optional<std::vector<CalendarResourceResultVo>> resources;
    std::optional<std::vector<CalendarIntervalVo>> commonIntervals;

    static CalendarAvailabilityVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const CalendarAvailabilityVo&) const = default;
};
