#pragma once

#include "components/desktop/navigation/side_nav_frame.h"

#include <QList>
#include <QString>
#include <functional>

class RoutePageRegistry;

using ConfigNavItem = SideNavItem;

// What the page reads of the router.
struct ConfigPageOptions {
    // The router's current location ("/config/role").
    std::function<QString()> location;
    // Replaces the branch's location.
    std::function<void(const QString& route)> go;
    // Whether the AI operations entries are shown (read once, when the list is built).
    bool aiOpsAllowed = false;
};

// The frame page of the "/config" branch: the side navigation of the system configuration
// area, always open, and beside it the branch's inner navigator with the current page.
class ConfigPage : public SideNavFrame {
    Q_OBJECT
public:
    ConfigPage(QWidget* child, ConfigPageOptions options, QWidget* parent = nullptr);

    // The entries for the access, in order (fixed for the page's life).
    static QList<ConfigNavItem> buildItems(bool aiOpsAllowed);

    // Registers the page as the "/config" frame: AI operations access is tenant 1 with
    // the right "support_s".
    static void registerRoute(RoutePageRegistry& screens);
};
