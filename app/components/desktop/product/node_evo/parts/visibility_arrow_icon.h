#pragma once

#include "components/desktop/product/state/card_state.h"

#include <QPointer>
#include <QWidget>
#include <optional>

// Which arrow a quantity shows while a card button is hovered.
enum class VisibilityArrow { none, up, down };

// Up when the hovered button's actions raise the quantity, else down when they lower it.
VisibilityArrow visibilityArrowOf(const std::optional<QList<ButtonAction>>& hoverActions,
                                  const ButtonAction& raise, const ButtonAction& lower);

// The arrow beside a quantity that previews what the hovered card button does to it. Its
// room stays reserved when no arrow shows, so the amount beside it does not move.
class VisibilityArrowIcon : public QWidget {
    Q_OBJECT
public:
    VisibilityArrowIcon(CardState* cardState, ButtonAction raise, ButtonAction lower, int size = 16,
                        QWidget* parent = nullptr);

    VisibilityArrow arrow() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<CardState> _cardState;
    ButtonAction _raise;
    ButtonAction _lower;
    int _size;
};

// A thin vertical divider: 1 wide with a grey right border.
class HoriDivider : public QWidget {
    Q_OBJECT
public:
    explicit HoriDivider(double height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
