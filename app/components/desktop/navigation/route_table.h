#pragma once

#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

// The app's routes as data. Screens are named, not built here: each subsystem registers
// a factory for its screen names (RoutePageRegistry), so this table and its matching stay
// free of widgets and are tested on their own.

// One route of the table. A plain route has a path and shows the screen `screen`.
// A nested frame has no path: `screen` is its frame page, which shows the matched child
// in a navigator of its own.
struct RouteDefinition {
    QString path;
    QString screen;
    // Fixed arguments handed to the screen (stock type, record types, preset condition).
    QVariantMap arguments;
    // A static redirect: matching this path goes to `redirectTo` instead.
    QString redirectTo;
    bool frame = false;
    std::vector<RouteDefinition> children;

    static RouteDefinition page(QString path, QString screen, QVariantMap arguments = {});
    static RouteDefinition redirect(QString path, QString target);
    static RouteDefinition nestedFrame(QString frameScreen, std::vector<RouteDefinition> children);
};

// One branch of the home shell: its root path (the branch key of the workspace) and routes.
struct ShellBranchSpec {
    QString rootPath;
    std::vector<RouteDefinition> routes;
};

struct AppRouteTable {
    RouteDefinition login;
    std::vector<ShellBranchSpec> branches;
};

// What a path resolves to. For a shell route, `chain` is the frame (when the route sits in a
// nested frame) followed by the route itself.
struct RouteMatch {
    enum class Kind { none, login, shell };
    Kind kind = Kind::none;
    int branchIndex = -1;
    std::vector<const RouteDefinition*> chain;

    const RouteDefinition* leaf() const { return chain.empty() ? nullptr : chain.back(); }
    const RouteDefinition* frame() const { return chain.size() > 1 ? chain.front() : nullptr; }
};

// The outcome of following redirects from a location.
struct RouteResolution {
    QString location;  // the final location, query kept
    RouteMatch match;
    // Set when the redirects did not settle (a loop, or more than the limit).
    QString error;
};

// What the "/agent" redirect reads: whether the root navigator is mounted and the
// signed-in user's right codes (none when the user has no right set).
struct RouteRedirectContext {
    bool rootMounted = false;
    std::optional<QSet<QString>> rights;
};

class AppRoutes {
public:
    // The app's route table, built once.
    static const AppRouteTable& table();

    // The path part of a location ("/stock?x=1" -> "/stock").
    static QString pathOf(const QString& location);

    // Exact match of a path: "/" (the login route) or a route of a shell branch.
    static RouteMatch match(const AppRouteTable& table, const QString& path);

    // The first route path of a branch, depth first ("/stock" -> "/stock/FG").
    static QString defaultLocation(const ShellBranchSpec& branch);

    // The first branch whose route tree holds exactly `path`; none for "/" and unknown paths.
    static std::optional<int> mainShellBranchIndexForPath(const AppRouteTable& table, const QString& path);

    // Whether any route of the list (or of its sub-routes and frames) has exactly `path`.
    static bool routesContainExactPath(const std::vector<RouteDefinition>& routes, const QString& path);

    // "/agent": allowed with any of the three agent-related rights and a mounted root
    // navigator; otherwise "/home".
    static std::optional<QString> agentRedirect(const RouteRedirectContext& context);
    static bool hasAgentEntryAccess(const std::optional<QSet<QString>>& rights);

    // Follows static redirects and the "/agent" redirect, at most `limit` times.
    static RouteResolution resolve(const AppRouteTable& table, const QString& location,
                                   const RouteRedirectContext& context, int limit = 5);
};
