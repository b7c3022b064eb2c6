#pragma once

#include "utils/decimal.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class AppClock;
class HorizontalScroller;

// One tile of a title-and-amount strip. With a unit id the amount is a base quantity shown in
// that unit.
struct TitleAmountTile {
    QString title;
    // Another display for the title; the text above when none.
    std::function<QWidget*(QWidget* parent)> titleBuilder;
    Decimal amount;
    std::optional<QString> unitId;
};

// The amount of a tile without a unit: rounded to one place.
QString titleAmountPlainText(const Decimal& amount);

// Tiles of a title over an amount in a strip that scrolls two tiles per arrow click; no tile
// reads as one tile "-" with 0.
class CommonFeedbackCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double tileWidth = 98;
    static constexpr double tileGap = 6;
    static constexpr double stripHeight = 48;

    CommonFeedbackCard(std::vector<TitleAmountTile> tiles, AppClock& clock, QWidget* parent = nullptr);

    const std::vector<TitleAmountTile>& tiles() const { return _tiles; }
    HorizontalScroller* scroller() const { return _scroller; }

private:
    std::vector<TitleAmountTile> _tiles;
    HorizontalScroller* _scroller;
};
