#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

// One line of a side navigation; a separator has no route.
struct SideNavItem {
    QString label;
    QString route;
    bool separator() const { return route.isEmpty(); }
};

// What a side navigation reads of the router.
struct SideNavRouting {
    // The router's current location.
    std::function<QString()> location;
    // Replaces the branch's location.
    std::function<void(const QString& route)> go;
};

// The frame of a branch with an always-open side navigation (configuration, basic data): the
// entries on the left, the branch's inner navigator with the current page beside them. The
// entry whose route is the whole location is checked.
class SideNavFrame : public QWidget {
    Q_OBJECT
public:
    // Object names are derived from `name`: "<name>Page", "<name>NavPane", "<name>NavEntry-N".
    SideNavFrame(const QString& name, QList<SideNavItem> items, QWidget* child, SideNavRouting routing,
                 QWidget* parent = nullptr);

    // The index among the non-separator entries of the first whose route equals the location
    // exactly; none when no entry does.
    static std::optional<int> calculateSelectedIndex(const QList<SideNavItem>& items,
                                                     const QString& location);

    const QList<SideNavItem>& items() const { return _items; }
    // The buttons of the non-separator entries, in order.
    const QList<QPushButton*>& entryButtons() const { return _buttons; }
    std::optional<int> selectedIndex() const;
    // Follows the router's location.
    void refreshSelection();
    // Choosing an entry: goes to its route unless it is the location already.
    void choose(const QString& route);

private:
    SideNavRouting _routing;
    QList<SideNavItem> _items;
    QList<QPushButton*> _buttons;
    QPointer<QWidget> _child;
};
