#pragma once

#include <QIcon>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>

class QMenu;

enum class MobileCardActionButtonStyle { filled, outlined, tinted, textOnly };

// One action a mobile record card declares; without `onPressed` it is disabled.
struct MobileCardAction {
    QString label;
    QIcon icon;
    std::function<void()> onPressed;
    MobileCardActionButtonStyle style = MobileCardActionButtonStyle::outlined;
    bool destructive = false;
    bool overflowOnly = false;
    bool pinned = false;
    bool loading = false;
};

// Which declared actions become buttons and which go into "更多", by index, in declared order.
struct MobileCardActionPlan {
    QList<int> buttons;
    QList<int> overflow;
};

// A small action button of a card: 30 high, red when destructive, a ring while loading.
class MobileCardActionButton : public QPushButton {
    Q_OBJECT
public:
    explicit MobileCardActionButton(const MobileCardAction& action, QWidget* parent = nullptr);
    bool loading() const { return _loading; }

private:
    bool _loading;
};

// "更多": a menu of the actions that found no button slot.
class MobileCardOverflowButton : public QToolButton {
    Q_OBJECT
public:
    explicit MobileCardOverflowButton(const QList<MobileCardAction>& actions, QWidget* parent = nullptr);
    QMenu* overflowMenu() const { return _menu; }

private:
    QMenu* _menu;
};

struct MobileCardActionBarConfig {
    QWidget* leading = nullptr;
    // Used as they are when no actions are declared.
    QList<QWidget*> actions;
    QList<MobileCardAction> cardActions;
    int maxVisibleActions = 2;
    bool showDivider = false;
};

// The row of actions at the foot of a mobile record card: at most `maxVisibleActions`
// buttons, right-aligned and wrapping, the rest in "更多"; nothing at all without controls.
class MobileCardActionBar : public QWidget {
    Q_OBJECT
public:
    explicit MobileCardActionBar(MobileCardActionBarConfig config, QWidget* parent = nullptr);

    // Enabled, idle actions fill the slots; disabled or loading ones only when pinned.
    static MobileCardActionPlan plan(const QList<MobileCardAction>& actions, int maxVisibleActions);

    QList<MobileCardActionButton*> buttons() const;
    MobileCardOverflowButton* overflowButton() const;
};
