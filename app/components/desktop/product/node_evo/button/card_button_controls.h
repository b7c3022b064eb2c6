#pragma once

#include "components/desktop/product/node_evo/button/card_button_define.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class CardState;
class QMenu;
class ProductViewState;
class StockVo;

// One direct button of a card: outlined, or filled in the accent colour when highlighted.
// Entering it tells the card state which quantities its operation moves.
class CardButton : public QAbstractButton {
    Q_OBJECT
public:
    CardButton(const CardButtonDefine& define, double ratio, std::optional<QColor> accentColor,
               CardState* cardState, std::optional<double> rightMargin = std::nullopt,
               QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool highlighted() const { return _highlighted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool _highlighted;
    double _ratio;
    std::optional<QColor> _accent;
    std::optional<QList<ButtonAction>> _actions;
    QPointer<CardState> _cardState;
    double _rightMargin;
    std::function<void()> _onPressed;
};

// The overflow trigger and its menu; a chosen entry runs only once the menu has gone.
class CardDropDownButton : public QAbstractButton {
    Q_OBJECT
public:
    CardDropDownButton(double ratio, std::vector<CardButtonDefine> buttons, CardState* cardState,
                       std::function<void(bool open)> onOpenChanged = {}, QWidget* parent = nullptr);
    ~CardDropDownButton() override;

    QSize sizeHint() const override;
    // The menu once opened (for the tests); none before.
    QMenu* menu() const;
    void openMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void closed();

    double _ratio;
    std::vector<CardButtonDefine> _buttons;
    QPointer<CardState> _cardState;
    std::function<void(bool)> _onOpenChanged;
    QPointer<QMenu> _menu;
    std::function<void()> _pending;
};

// The row of buttons of one node card: the rules' list split into direct buttons and the
// overflow menu. Rebuilt with the card; holds no state of its own.
class CardButtonArea : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double ratio = 1.0;
        std::optional<QColor> accentColor;
        std::vector<CardButtonDefine> overflowOnlyButtons;
        std::function<void(bool open)> onOverflowOpenChanged;
        QString overflowButtonName;
        CardState* cardState = nullptr;
    };

    // The buttons as planned; the area lays them out.
    CardButtonArea(int visibleCount, std::vector<CardButtonDefine> buttons, Options options,
                   QWidget* parent = nullptr);

    const CardButtonPartition& partition() const { return _partition; }
    CardDropDownButton* overflowButton() const { return _overflow; }

private:
    CardButtonPartition _partition;
    CardDropDownButton* _overflow = nullptr;
};

// The button list of a node in a product view, with the app's rights, tenant switches,
// units and the registered targets.
std::vector<CardButtonDefine> cardButtonsForNode(ProductViewState& view,
                                                 const std::shared_ptr<StockVo>& stock, QWidget* card,
                                                 bool mobile = false);
