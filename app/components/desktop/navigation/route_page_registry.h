#pragma once

#include "components/desktop/navigation/route_table.h"

#include <QHash>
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

// The screens behind the route table's names, one registry per router. Each subsystem
// registers the factories of its screens at start-up; until a screen is registered its
// route shows a placeholder page with the screen's name, so every location of the table
// works from the start.
class RoutePageRegistry {
public:
    using Factory = std::function<QWidget*(const RoutePageContext& context, QWidget* parent)>;

    // Registers (or replaces) the factory of a screen name.
    void registerScreen(const QString& screen, Factory factory);
    void unregisterScreen(const QString& screen);
    bool hasScreen(const QString& screen) const;
    // Builds the screen, or its placeholder.
    QWidget* build(const RoutePageContext& context, QWidget* parent) const;
    // An empty page that shows the screen's name (a frame placeholder also shows its
    // inner navigator).
    static QWidget* placeholder(const RoutePageContext& context, QWidget* parent);

private:
    QHash<QString, Factory> _factories;
};
