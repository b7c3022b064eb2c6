#pragma once

#include "components/desktop/navigation/side_nav_frame.h"

#include <QList>

class RoutePageRegistry;

using BasicLocalNavItem = SideNavItem;
using BasicLocalPageOptions = SideNavRouting;

// The frame of "/basic_local": the always-open pane of the master-data kinds beside the
// branch's inner navigator with the chosen kind's page. The pane checks no rights: each page
// checks its own.
class BasicLocalPage : public SideNavFrame {
    Q_OBJECT
public:
    BasicLocalPage(QWidget* child, BasicLocalPageOptions options, QWidget* parent = nullptr);

    // The 21 entries and six separators, in order.
    static QList<BasicLocalNavItem> buildItems();

    static void registerRoute(RoutePageRegistry& screens);
};
