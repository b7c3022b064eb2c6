#include "components/desktop/product/node_evo/button/card_button_controls.h"

#include "components/desktop/product/node_evo/button/card_button_launch.h"
#include "components/desktop/product/node_evo/button/card_button_rules.h"
#include "components/desktop/product/state/card_state.h"
#include "components/desktop/product/state/item_order_carrier.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/theme_provider.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>
#include <algorithm>

namespace {

const QColor kCardButtonBorder(0xBE, 0xC7, 0xD3);

QFont cardButtonFont(double ratio) {
    QFont font;
    font.setPixelSize(std::max(1, qRound(11 * ratio)));
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor cardButtonMix(const QColor& color, double towardBlack) {
    return QColor::fromRgbF(float(color.redF() * (1 - towardBlack)),
                            float(color.greenF() * (1 - towardBlack)),
                            float(color.blueF() * (1 - towardBlack)), color.alphaF());
}

// A menu entry whose label reacts to the pointer like a direct button.
class CardMenuEntry : public QWidget {
public:
    CardMenuEntry(const CardButtonDefine& define, CardState* state, QWidget* parent)
        : QWidget(parent), _actions(define.actions), _state(state) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 16, 4);
        row->setSpacing(6);
        auto* icon = new QLabel(this);
        icon->setFixedWidth(16);
        if (define.icon)
            icon->setText(QStringLiteral("•"));
        row->addWidget(icon);
        auto* label = new QLabel(define.label, this);
        label->setEnabled(define.enabled());
        row->addWidget(label, 1);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void enterEvent(QEnterEvent*) override {
        if (_state && _actions)
            _state->hover(*_actions);
    }
    void leaveEvent(QEvent*) override {
        if (_state && _actions)
            _state->exit();
    }

private:
    std::optional<QList<ButtonAction>> _actions;
    QPointer<CardState> _state;
};

}  // namespace

CardButton::CardButton(const CardButtonDefine& define, double ratio, std::optional<QColor> accentColor,
                       CardState* cardState, std::optional<double> rightMargin, QWidget* parent)
    : QAbstractButton(parent)
    , _highlighted(define.highlighted)
    , _ratio(ratio)
    , _accent(accentColor)
    , _actions(define.actions)
    , _cardState(cardState)
    , _rightMargin(rightMargin.value_or(10 * ratio))
    , _onPressed(define.onPressed) {
    setText(define.label);
    setEnabled(bool(_onPressed));
    setFont(cardButtonFont(ratio));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_onPressed)
            _onPressed();
    });
}

QSize CardButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + int(16 * _ratio + _rightMargin), int(30 * _ratio)};
}

void CardButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (_actions && _cardState)
        _cardState->hover(*_actions);
}

void CardButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (_actions && _cardState)
        _cardState->exit();
}

void CardButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5 - _rightMargin, -0.5);
    const double radius = 4 * _ratio;
    const AppTheme& theme = ThemeProvider::theme();
    QColor textColor = theme.textPrimary;
    if (_highlighted) {
        QColor fill = _accent ? *_accent : theme.primary;
        if (!isEnabled()) {
            fill = theme.disabledFill;
        } else if (isDown()) {
            fill = cardButtonMix(fill, 0.14);
        } else if (underMouse()) {
            fill = _accent ? cardButtonMix(fill, 0.07) : theme.primaryHover;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
        textColor = isEnabled() ? QColor(Qt::white) : theme.textDisabled;
    } else {
        painter.setPen(QPen(kCardButtonBorder, 1));
        painter.setBrush(isDown()       ? QColor(0xF2, 0xF4, 0xF7)
                         : underMouse() ? QColor(0xF7, 0xF8, 0xFA)
                                        : Qt::white);
        painter.drawRoundedRect(box, radius, radius);
        if (!isEnabled())
            textColor = theme.textDisabled;
    }
    painter.setPen(textColor);
    painter.setFont(font());
    const QRectF textBox = box.adjusted(4 * _ratio, 0, -4 * _ratio, 0);
    painter.drawText(textBox, Qt::AlignCenter,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

CardDropDownButton::CardDropDownButton(double ratio, std::vector<CardButtonDefine> buttons,
                                       CardState* cardState, std::function<void(bool open)> onOpenChanged,
                                       QWidget* parent)
    : QAbstractButton(parent)
    , _ratio(ratio)
    , _buttons(std::move(buttons))
    , _cardState(cardState)
    , _onOpenChanged(std::move(onOpenChanged)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("更多"));
    connect(this, &QAbstractButton::clicked, this, &CardDropDownButton::openMenu);
}

CardDropDownButton::~CardDropDownButton() {
    delete _menu;
}

QMenu* CardDropDownButton::menu() const {
    return _menu;
}

QSize CardDropDownButton::sizeHint() const {
    return {int(30 * _ratio), int(30 * _ratio)};
}

void CardDropDownButton::openMenu() {
    delete _menu;
    _pending = {};
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("card-overflow-menu"));
    for (const CardButtonDefine& button : _buttons) {
        QAction* action = nullptr;
        if (button.actions) {
            auto* entry = new QWidgetAction(_menu);
            entry->setDefaultWidget(new CardMenuEntry(button, _cardState, _menu));
            entry->setText(button.label);
            _menu->addAction(entry);
            action = entry;
        } else {
            action = _menu->addAction(button.label);
        }
        action->setEnabled(button.enabled());
        std::function<void()> handler = button.onPressed;
        connect(action, &QAction::triggered, this, [this, handler] { _pending = handler; });
        if (button.groupEnd)
            _menu->addSeparator();
    }
    connect(_menu, &QMenu::aboutToHide, this, [this] {
        // The chosen entry is told after the menu hides: run it once both have happened.
        QMetaObject::invokeMethod(this, &CardDropDownButton::closed, Qt::QueuedConnection);
    });
    if (_onOpenChanged)
        _onOpenChanged(true);
    const QSize menuSize = _menu->sizeHint();
    _menu->popup(mapToGlobal(QPoint(width() / 2 - menuSize.width() / 2, height())));
}

void CardDropDownButton::closed() {
    if (_onOpenChanged)
        _onOpenChanged(false);
    std::function<void()> pending = std::move(_pending);
    _pending = {};
    if (pending)
        pending();
}

void CardDropDownButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || (_menu && _menu->isVisible())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xF2, 0xF4, 0xF7));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4 * _ratio, 4 * _ratio);
    }
    // Three dots of "more" and a small chevron below them.
    const QColor ink = ThemeProvider::theme().textSecondary;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    const QPointF c = QRectF(rect()).center() - QPointF(0, 2 * _ratio);
    const double dot = 1.6 * _ratio;
    for (int i = -1; i <= 1; ++i)
        painter.drawEllipse(c + QPointF(i * 5 * _ratio, 0), dot, dot);
    QPen pen(ink, 1.2 * _ratio);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF v = c + QPointF(0, 7 * _ratio);
    painter.drawPolyline(
        QPolygonF{v + QPointF(-3 * _ratio, -2 * _ratio), v, v + QPointF(3 * _ratio, -2 * _ratio)});
}

CardButtonArea::CardButtonArea(int visibleCount, std::vector<CardButtonDefine> buttons, Options options,
                               QWidget* parent)
    : QWidget(parent) {
    _partition = CardButtonPartition::resolve(buttons, options.overflowOnlyButtons, visibleCount);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const CardButtonDefine& b : _partition.visible) {
        auto* button = new CardButton(b, options.ratio, b.highlighted ? options.accentColor : std::nullopt,
                                      options.cardState, std::nullopt, this);
        button->setObjectName(QStringLiteral("card-button-") + b.label);
        row->addWidget(button, 1);
    }
    if (!_partition.overflow.empty()) {
        _overflow = new CardDropDownButton(options.ratio, _partition.overflow, options.cardState,
                                           options.onOverflowOpenChanged, this);
        _overflow->setObjectName(options.overflowButtonName.isEmpty() ? QStringLiteral("card-overflow-button")
                                                                      : options.overflowButtonName);
        row->addWidget(_overflow);
    }
}

std::vector<CardButtonDefine> cardButtonsForNode(ProductViewState& view,
                                                 const std::shared_ptr<StockVo>& stock, QWidget* card,
                                                 bool mobile) {
    if (!stock || !view.curItemVo())
        return {};
    CardButtonRuleInput input;
    input.node = stock.get();
    input.hasSuccessor = !stock->nextNode.expired();
    input.currentItem = view.curItemVo();
    if (stock->id)
        input.visibleTask = view.getVisibaleTaskVo(*stock->id);
    if (ItemOrderCarrier* carrier = view.itemOrderCarrier()) {
        input.hasOrderCarrier = true;
        input.hasSendOrders = !carrier->sendOrderList().empty();
        input.hasBackOrders = !carrier->backOrderList().empty();
    }
    input.stockSendEnabled = view.isStockSendEnabled();
    input.selectionPending = view.isWaitingSelect();
    input.selectionHasSource = bool(view.waitingStockVo());
    input.isSelectionSource = view.waitingStockVo() && view.waitingStockVo() == stock;
    input.mobile = mobile;
    CardButtonRulePorts ports;
    ports.hasResource = [](const QString& right) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasResource(right);
    };
    ports.hasPermission = [](const QString& right, const std::optional<QString>& area, const QString& key) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasPermission(right, area, key);
    };
    ports.tenantSwitch = [](const QString& key) {
        BlocProvider* provider = BlocProvider::instance();
        if (!provider)
            return false;
        const JsonValue value = provider->userDetailBLoC().getTenantConfigByKey(key);
        return value.isBool() && value.toBool();
    };
    ports.sameUnitType = [](const std::optional<QString>& a, const std::optional<QString>& b) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->unitBloc().compareUnitType(a, b);
    };
    const CardButtonLauncher launcher(view, stock, card, NodeOperationOpeners::instance());
    return planCardButtons(input, ports, launcher.factory());
}
