#pragma once

#include <QByteArray>

// How the cookie file's bytes are protected at rest; the file itself is always readable
// and writable by its owner only. On Windows start-up plugs in the platform's user-scoped
// encryption; elsewhere, and until then, the stand-in below keeps the bytes as they are.
class CookieStoreProtector {
public:
    virtual ~CookieStoreProtector() = default;
    // The bytes to store for `plain`.
    virtual QByteArray protect(const QByteArray& plain) const = 0;
    // The plain bytes of what protect() stored; throws when they cannot be recovered (a
    // file of another user or machine, damage): the jar then starts empty.
    virtual QByteArray unprotect(const QByteArray& stored) const = 0;
};

// The stand-in: the owner-only file mode is the only protection.
class OwnerOnlyCookieStoreProtector final : public CookieStoreProtector {
public:
    QByteArray protect(const QByteArray& plain) const override { return plain; }
    QByteArray unprotect(const QByteArray& stored) const override { return stored; }
};
