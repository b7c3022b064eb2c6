#pragma once

#include "utils/enum_table.h"
#include "utils/iso_date_time.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <vector>

// The records of a tag reconciliation: a server task comparing, per node and batch, the
// quantity the node books with the quantity its tags carry, and where those tags lie.
// All are immutable values read leniently from the server; none writes JSON.

// The three listings of groups. The ignored listing has no reason code.
enum class TagReconciliationFilter { tagConflict, uncovered, ignored };
const EnumTable<TagReconciliationFilter, QString>& tagReconciliationFilters();

// The lenient value readers every reconciliation record uses.
class TagReconciliationJson {
public:
    static QString text(const JsonValue& v);  // "" for missing or null
    static std::optional<QString> optionalText(const JsonValue& v);
    static bool flag(const JsonValue& v);           // only JSON true
    static double number(const JsonValue& v);       // a number, else text parsed, else 0
    static qint64 wholeNumber(const JsonValue& v);  // a number cut, else integer text, else 0
    static std::optional<IsoDateTime> dateTime(const JsonValue& v);
    static std::vector<JsonObject> maps(const JsonValue& v);  // the object elements of an array
};

class TagReconciliationManagedArea {
public:
    QString id;
    QString name;
    static TagReconciliationManagedArea fromJson(const JsonObject& map);
};

class TagReconciliationTask {
public:
    QString id;
    QString status;                   // "RUNNING", "COMPLETED", "FAILED"
    std::optional<IsoDateTime> time;  // finished, else started
    qint64 totalGroups = 0;
    qint64 processedGroups = 0;
    qint64 anomalyGroups = 0;
    std::vector<TagReconciliationManagedArea> managedAreas;
    std::optional<QString> failureStage;
    std::optional<QString> errorMessage;

    bool isRunning() const { return status == u"RUNNING"; }
    bool isCompleted() const { return status == u"COMPLETED"; }
    // processed ÷ total clamped to 0..1; without groups 1 when completed, else 0.
    double progress() const;

    static TagReconciliationTask fromJson(const JsonObject& map);
};

class TagReconciliationLocation {
public:
    std::optional<QString> factoryAreaId;
    QString shelfId;
    std::optional<QString> shelfName;
    double amount = 0;
    qint64 tagCount = 0;
    static TagReconciliationLocation fromJson(const JsonObject& map);
};

class TagReconciliationGroup {
public:
    QString id;
    QString nodeId;
    QString batchId;
    std::optional<QString> belongItemId;
    QString unitId;
    std::optional<QString> nodeName;
    std::optional<QString> nodeType;
    std::optional<QString> partName;
    std::optional<QString> batchCode;
    bool defaultBatch = false;
    double nodeAmount = 0;
    double tagAmount = 0;
    double differenceAmount = 0;
    double unlocatedAmount = 0;
    qint64 tagCount = 0;
    qint64 unlocatedTagCount = 0;
    QString anomalyType;   // "TAG_CONFLICT" or "UNCOVERED"
    bool ignored = false;  // also when only an ignore time is present
    std::optional<QString> ignoredUserId;
    std::optional<IsoDateTime> ignoredTime;
    std::optional<IsoDateTime> calculatedAt;
    std::vector<TagReconciliationLocation> locations;

    // nodeId "::" batchId: the group's identity in lists, selections and pending changes.
    QString key() const;
    // nodeId "::" trimmed batchId, the batch part empty for the default batch: matches the
    // node-and-batch lots of the floor plan.
    QString reconciliationKey() const;
    // Trimmed part name; none for purchase nodes and blank names.
    std::optional<QString> displayPartName() const;
    bool hasFilter(TagReconciliationFilter filter) const;
    TagReconciliationGroup copyWith(bool ignored, bool clearIgnoreInfo) const;

    static TagReconciliationGroup fromJson(const JsonObject& map);
};

// One page of a listing, pages counted from 1.
template <class T>
class TagReconciliationPage {
public:
    std::vector<T> items;
    qint64 page = 1;
    qint64 total = 0;
};
