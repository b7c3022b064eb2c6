#include "pages/desktop/desktop_navigation_scope.h"

#include <QVBoxLayout>

DesktopNavigationScope::DesktopNavigationScope(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktopNavigationScope"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void DesktopNavigationScope::setActiveRootPath(const std::optional<QString>& rootPath) {
    if (rootPath == _activeRootPath)
        return;
    _activeRootPath = rootPath;
    Q_EMIT activeRootPathChanged();
}

void DesktopNavigationScope::setChild(QWidget* child) {
    layout()->addWidget(child);
}

DesktopNavigationScope* DesktopNavigationScope::maybeOf(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<const DesktopNavigationScope*>(w))
            return const_cast<DesktopNavigationScope*>(scope);
    }
    return nullptr;
}

bool DesktopNavigationScope::isActiveRoot(const QWidget* context, const QString& rootPath) {
    DesktopNavigationScope* scope = maybeOf(context);
    return !scope || scope->activeRootPath() == rootPath;
}
