#include "components/desktop/navigation/route_page_registry.h"

#include "components/desktop/navigation/navigator.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

void RoutePageRegistry::registerScreen(const QString& screen, Factory factory) {
    _factories.insert(screen, std::move(factory));
}

void RoutePageRegistry::unregisterScreen(const QString& screen) {
    _factories.remove(screen);
}

bool RoutePageRegistry::hasScreen(const QString& screen) const {
    return _factories.contains(screen);
}

QWidget* RoutePageRegistry::build(const RoutePageContext& context, QWidget* parent) const {
    const auto it = _factories.constFind(context.screen);
    if (it != _factories.constEnd() && *it) {
        if (QWidget* page = (*it)(context, parent))
            return page;
    }
    return placeholder(context, parent);
}

QWidget* RoutePageRegistry::placeholder(const RoutePageContext& context, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("routePlaceholder:") + context.screen);
    page->setProperty("routeLocation", context.location);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(context.screen, page);
    title->setObjectName(QStringLiteral("routePlaceholderTitle"));
    title->setProperty("textRole", QStringLiteral("subtitle"));
    layout->addWidget(title);
    if (context.innerNavigator) {
        context.innerNavigator->setParent(page);
        layout->addWidget(context.innerNavigator, 1);
    } else {
        auto* where = new QLabel(context.location, page);
        where->setObjectName(QStringLiteral("routePlaceholderLocation"));
        where->setProperty("textRole", QStringLiteral("caption"));
        layout->addWidget(where);
        layout->addStretch(1);
    }
    return page;
}
