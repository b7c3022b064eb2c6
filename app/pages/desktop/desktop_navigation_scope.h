#pragma once

#include <QString>
#include <QWidget>
#include <optional>

// The shell's branch area: tells screens below which branch is on screen, so that a
// screen can tell whether its own branch is the one shown.
class DesktopNavigationScope : public QWidget {
    Q_OBJECT
public:
    explicit DesktopNavigationScope(QWidget* parent = nullptr);

    const std::optional<QString>& activeRootPath() const { return _activeRootPath; }
    // Dependants hear of it only when the root path changed.
    void setActiveRootPath(const std::optional<QString>& rootPath);
    void setChild(QWidget* child);

    // The nearest scope around `context`, or null.
    static DesktopNavigationScope* maybeOf(const QWidget* context);
    // True without a scope above, else when the scope's active root path is `rootPath`.
    static bool isActiveRoot(const QWidget* context, const QString& rootPath);

Q_SIGNALS:
    void activeRootPathChanged();

private:
    std::optional<QString> _activeRootPath;
};
