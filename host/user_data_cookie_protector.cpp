#include "user_data_cookie_protector.h"

#include "platform/host_platform.h"

#include <stdexcept>
#include <string>

UserDataCookieProtector::UserDataCookieProtector(std::shared_ptr<HostPlatform> platform)
    : _platform(std::move(platform)) {}

QByteArray UserDataCookieProtector::protect(const QByteArray& plain) const {
    const std::optional<std::string> stored = _platform->protectForUser(plain.toStdString());
    if (!stored)
        throw std::runtime_error("the user's data protection refused the cookies");
    return QByteArray::fromStdString(*stored);
}

QByteArray UserDataCookieProtector::unprotect(const QByteArray& stored) const {
    const std::optional<std::string> plain = _platform->unprotectForUser(stored.toStdString());
    if (!plain)
        throw std::runtime_error("the cookie file is not this user's");
    return QByteArray::fromStdString(*plain);
}
