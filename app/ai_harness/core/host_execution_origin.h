#pragma once

#include "utils/enum_table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class QUrl;

// The role of the work a server request is made for; code: the text sent to the server.
enum class HostWorkRole { ordinary, coordinatorRoot, coordinatorChild };
const EnumTable<HostWorkRole, QString>& hostWorkRoles();

// Marks work done on behalf of an agent work. It travels explicitly with the calls of that work
// (down to the per-request options of the server client) instead of through ambient state; a
// request without one is no agent request.
struct HostExecutionOrigin {
    std::optional<QString> workId;
    HostWorkRole role = HostWorkRole::ordinary;

    // The execution-origin headers of a request: "X-MES-Execution-Origin: harness" and, with a
    // work id, "X-MES-Work-Id" and "X-MES-Work-Role"; none for a request that does not go to the
    // server's own origin (scheme, host and port of `serverBase`).
    QList<std::pair<QByteArray, QByteArray>> requestHeaders(const QUrl& request,
                                                            const QUrl& serverBase) const;

    bool operator==(const HostExecutionOrigin& other) const = default;
};
