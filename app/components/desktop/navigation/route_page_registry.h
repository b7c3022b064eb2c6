#pragma once

#include "components/desktop/navigation/route_table.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class Navigator;
class QWidget;

// What a routed screen is built from.
struct RoutePageContext {
    QString location;       // the location shown, query included
    QString path;           // the matched route path ("" for a frame page)
    QString screen;         // the screen name of the route table
    QVariantMap arguments;  // the route's fixed arguments
    QVariant extra;         // the value passed with the navigation
    // For a frame page: the navigator that shows the frame's matched page; the page must
    // place it inside itself.
    Navigator* innerNavigator = nullptr;
};

// The screens behind the route table's names. Each subsystem registers the factories of
// its screens; until a screen is registered its route shows a placeholder page with the
// screen's name, so every location of the table works from the start.
class RoutePageRegistry {
public:
    using Factory = std::function<QWidget*(const RoutePageContext& context, QWidget* parent)>;

    // Registers (or replaces) the factory of a screen name.
    static void registerScreen(const QString& screen, Factory factory);
    static void unregisterScreen(const QString& screen);
    static bool hasScreen(const QString& screen);
    // Builds the screen, or its placeholder.
    static QWidget* build(const RoutePageContext& context, QWidget* parent);
    // An empty page that shows the screen's name (a frame placeholder also shows its
    // inner navigator).
    static QWidget* placeholder(const RoutePageContext& context, QWidget* parent);
};
