#pragma once

#include "components/desktop/navigation/side_nav_frame.h"

#include <QList>

class RoutePageRegistry;

// The frame of "/allocation": the always-open pane of the movement lists by business family
// beside the branch's inner navigator with the chosen list.
class AllocationPage : public SideNavFrame {
    Q_OBJECT
public:
    AllocationPage(QWidget* child, SideNavRouting routing, QWidget* parent = nullptr);

    // The nine entries and three separators, in order.
    static QList<SideNavItem> buildItems();

    // The frame and the six lists behind its nine routes.
    static void registerRoutes(RoutePageRegistry& screens);
};
