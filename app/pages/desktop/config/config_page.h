#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;
class RoutePageRegistry;

// One line of the configuration area's side navigation; a separator has no route.
struct ConfigNavItem {
    QString label;
    QString route;
    bool separator() const { return route.isEmpty(); }
};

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
class ConfigPage : public QWidget {
    Q_OBJECT
public:
    ConfigPage(QWidget* child, ConfigPageOptions options, QWidget* parent = nullptr);

    // The entries for the access, in order (fixed for the page's life).
    static QList<ConfigNavItem> buildItems(bool aiOpsAllowed);
    // The index among the non-separator entries of the first whose route equals the
    // location exactly; none when no entry does.
    static std::optional<int> calculateSelectedIndex(const QList<ConfigNavItem>& items,
                                                     const QString& location);

    const QList<ConfigNavItem>& items() const { return _items; }
    // The buttons of the non-separator entries, in order.
    const QList<QPushButton*>& entryButtons() const { return _buttons; }
    std::optional<int> selectedIndex() const;
    // Follows the router's location.
    void refreshSelection();

    // Registers the page as the "/config" frame: AI operations access is tenant 1 with
    // the right "support_s".
    static void registerRoute(RoutePageRegistry& screens);

private:
    void choose(const QString& route);

    ConfigPageOptions _options;
    QList<ConfigNavItem> _items;
    QList<QPushButton*> _buttons;
    QPointer<QWidget> _child;
};
