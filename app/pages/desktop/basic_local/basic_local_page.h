#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class RoutePageRegistry;

// One entry of the basic-data navigation; a separator has no route.
struct BasicLocalNavItem {
    QString label;
    QString route;
    bool separator() const { return route.isEmpty(); }
};

// What the page reads of the router.
struct BasicLocalPageOptions {
    std::function<QString()> location;
    std::function<void(const QString& route)> go;
};

// The frame of "/basic_local": the always-open pane of the master-data kinds beside the
// branch's inner navigator with the chosen kind's page. The pane checks no rights: each page
// checks its own.
class BasicLocalPage : public QWidget {
    Q_OBJECT
public:
    BasicLocalPage(QWidget* child, BasicLocalPageOptions options, QWidget* parent = nullptr);

    // The 21 entries and six separators, in order.
    static QList<BasicLocalNavItem> buildItems();
    // The index among the entries (separators left out) of the first whose route equals the
    // whole location; none when none does.
    static std::optional<int> calculateSelectedIndex(const QList<BasicLocalNavItem>& items,
                                                     const QString& location);

    const QList<BasicLocalNavItem>& items() const { return _items; }
    const QList<QPushButton*>& entryButtons() const { return _buttons; }
    std::optional<int> selectedIndex() const;
    void refreshSelection();
    // Choosing an entry: goes to its route unless it is the location already.
    void choose(const QString& route);

    static void registerRoute(RoutePageRegistry& screens);

private:
    BasicLocalPageOptions _options;
    QList<BasicLocalNavItem> _items;
    QList<QPushButton*> _buttons;
    QPointer<QWidget> _child;
};
