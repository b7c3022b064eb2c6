#pragma once

#include "model/sys/user_detail_vo.h"
#include "state/single_val_bloc.h"
#include "utils/json_value.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Holds the signed-in user's details for the whole app and answers the rights
// questions; every check reads the value held at the moment of the call.
class UserDetailBLoC : public SingleValBLoC<UserDetailVo> {
    Q_OBJECT
public:
    // Starts with an empty record: nobody signed in.
    explicit UserDetailBLoC(QObject* parent = nullptr)
        : SingleValBLoC<UserDetailVo>(UserDetailVo(), parent) {}

    // Whether the user holds the right code (exact, case-sensitive); false without rights.
    bool hasResource(const QString& code) const;
    // Whether the user may act with the key in the managed area; any area when the
    // user has no area list or an empty one.
    bool hasAuthKey(const std::optional<QString>& areaId, const QString& key) const;
    bool hasPermission(const QString& code, const std::optional<QString>& areaId, const QString& key) const;
    // The areas in which the user may add records ("inwarehs", "purchase" or "addTask");
    // none when the user has no area list.
    std::optional<QStringList> fetchAuthIds() const;
    // The custom property definitions of a business key; empty when there are none.
    std::vector<PropDefineVo> getProps(const QString& key) const;
    // The current tenant's configuration value under the key, else the default
    // (also for a value stored as null).
    JsonValue getTenantConfigByKey(const QString& key, const JsonValue& defaultValue = JsonValue()) const;
    bool canEnableCoordinatorWork() const { return hasResource(QStringLiteral("qum_autonomous_work")); }
    bool canReadSharedMemory() const { return hasResource(QStringLiteral("ai_agent_memory_r")); }
};
