#pragma once

#include "components/desktop/navigation/desktop_workspace.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class InstallerService;
class QWidget;

// The agent navigation entry's activity controller, made by the agent workspace UI.
class HomeAgentMenuActivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Follows the agent runtime for the partition (user, tenant) while enabled.
    virtual void bind(bool enabled, const std::optional<WorkspaceIdentity>& partition) = 0;
    // The pointer entered (true) or left (false) the entry's title.
    virtual void hover(bool inside) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void setBlocked(bool blocked) = 0;
    virtual bool isOpen() const = 0;
    // The entry's icon with its activity badge; null for the plain icon.
    virtual QWidget* createIcon(QWidget* parent) = 0;
};

// The remote-support controller and footer entry of the home page.
class HomeRemoteSupport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void updateIdentity(bool loggedIn, qint64 tenantId, const QSet<QString>& rights) = 0;
    // The footer entry (accessible label "远程协助").
    virtual QWidget* createEntry(QWidget* parent) = 0;
};

// Where the subsystems that own parts of the shell plug them in. Every hook may stay
// unset: the shell then runs without that part (no agent activity, no remote support,
// no card reading), and dialogs of unregistered screens show a placeholder.
struct ShellExtensions {
    // The app-wide card listener around the routed screens; `enabled` answers whether a
    // card may be read now.
    std::function<void(QWidget* root, std::function<bool()> enabled)> installCardListener;
    // The agent host above the router (it builds the agent framework for the signed-in
    // user and tenant); answers the widget that holds `child`.
    std::function<QWidget*(QWidget* child, QWidget* parent)> wrapWithAgentHost;
    std::function<HomeAgentMenuActivity*(QObject* parent)> makeAgentMenuActivity;
    std::function<HomeRemoteSupport*(QObject* parent)> makeRemoteSupport;
    // Cancels the signed-in user's pending remote-support request (at most 3 s, never fails).
    std::function<QCoro::Task<>(bool loggedIn)> cancelRemoteSupport;
    // Registers the home page's text convertors (local records, dictionary values, decimals).
    std::function<void()> registerTextConvertors;
    // The card-reading diagnostics dialog.
    std::function<void(QWidget* context)> showTagScanDiagnostics;
    // The host's verification and start of update installers (none without a host).
    std::shared_ptr<InstallerService> installer;

    static ShellExtensions& instance();
};
