#pragma once

#include "dao/cookie_store_protector.h"

#include <memory>

class HostPlatform;

// The app's cookie file encrypted with the platform's user-scoped protection (on Windows,
// the user's data protection): a copy taken to another account or machine cannot be read.
// The host hands it to the app when the platform has such protection.
class UserDataCookieProtector final : public CookieStoreProtector {
public:
    explicit UserDataCookieProtector(std::shared_ptr<HostPlatform> platform);

    // Both throw std::runtime_error when the platform refuses (nothing is then stored in
    // the clear; stored bytes it cannot undo leave the jar empty).
    QByteArray protect(const QByteArray& plain) const override;
    QByteArray unprotect(const QByteArray& stored) const override;

private:
    std::shared_ptr<HostPlatform> _platform;
};
