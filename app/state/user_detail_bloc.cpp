#include "state/user_detail_bloc.h"

#include <algorithm>

bool UserDetailBLoC::hasResource(const QString& code) const {
    return value().resources && value().resources->contains(code);
}

bool UserDetailBLoC::hasAuthKey(const std::optional<QString>& areaId, const QString& key) const {
    if (!value().authDomainList || value().authDomainList->empty())
        return true;
    if (!areaId)
        return false;
    for (const AuthKeyDomainVo& domain : *value().authDomainList) {
        if (domain.authId == *areaId && domain.authKeys &&
            std::find(domain.authKeys->begin(), domain.authKeys->end(), key) != domain.authKeys->end())
            return true;
    }
    return false;
}

bool UserDetailBLoC::hasPermission(const QString& code, const std::optional<QString>& areaId,
                                   const QString& key) const {
    return hasResource(code) && hasAuthKey(areaId, key);
}

std::optional<QStringList> UserDetailBLoC::fetchAuthIds() const {
    if (!value().authDomainList)
        return std::nullopt;
    QStringList ids;
    for (const AuthKeyDomainVo& domain : *value().authDomainList) {
        if (!domain.authKeys)
            continue;
        for (const QString& key : *domain.authKeys) {
            if (key == u"inwarehs" || key == u"purchase" || key == u"addTask") {
                ids.append(domain.authId);
                break;
            }
        }
    }
    return ids;
}

std::vector<PropDefineVo> UserDetailBLoC::getProps(const QString& key) const {
    if (value().customizePropMap) {
        for (const auto& [name, props] : *value().customizePropMap) {
            if (name == key)
                return props;
        }
    }
    return {};
}

JsonValue UserDetailBLoC::getTenantConfigByKey(const QString& key, const JsonValue& defaultValue) const {
    if (!value().tenantModel || !value().tenantModel->configuration)
        return defaultValue;
    const JsonValue* stored = value().tenantModel->configuration->find(key);
    if (!stored || stored->isNull())
        return defaultValue;
    return *stored;
}
