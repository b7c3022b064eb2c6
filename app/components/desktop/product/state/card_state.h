#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

// What a card button's operation raises or lowers; the full catalogue comes with the buttons.
struct ButtonAction {
    QString quantityKey;
    int direction = 0;
    bool operator==(const ButtonAction&) const = default;
};

// The hover state of one node card: which quantities the button under the pointer changes.
class CardState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<QList<ButtonAction>>& hoverActions() const { return _hoverActions; }
    void hover(QList<ButtonAction> actions) {
        _hoverActions = std::move(actions);
        Q_EMIT changed();
    }
    void exit() {
        _hoverActions.reset();
        Q_EMIT changed();
    }

    // Where the card's own flyouts attach (FlyoutTargetContainer sets it).
    QObject* flyoutTarget() const { return _flyoutTarget; }
    void setFlyoutTarget(QObject* target) { _flyoutTarget = target; }

Q_SIGNALS:
    void changed();

private:
    std::optional<QList<ButtonAction>> _hoverActions;
    QPointer<QObject> _flyoutTarget;
};
