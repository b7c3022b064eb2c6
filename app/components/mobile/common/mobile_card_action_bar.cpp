#include "components/mobile/common/mobile_card_action_bar.h"

#include "components/mobile/common/mobile_flow_layout.h"
#include "utils/theme_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

namespace {
QColor cardActionColor(bool destructive) {
    return destructive ? QColor(0xD3, 0x2F, 0x2F) : ThemeProvider::theme().primary;
}

QString cardActionRgba(const QColor& color, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(qRound(alpha * 255));
}

// A still progress ring (stroke 2) for a busy action.
QIcon cardActionRingIcon(const QColor& color) {
    QPixmap pixmap(28, 28);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(2, 2, 10, 10), 90 * 16, -270 * 16);
    return QIcon(pixmap);
}

QString cardActionButtonSheet(MobileCardActionButtonStyle style, const QColor& color) {
    const QString base = QStringLiteral(
        "QPushButton { min-height: 30px; max-height: 30px; border-radius: 10px;"
        " padding: 0 10px; font-size: 12px; font-weight: 600; %1 }"
        " QPushButton:disabled { %2 }");
    const QString name = color.name();
    switch (style) {
        case MobileCardActionButtonStyle::filled:
            return base.arg(QStringLiteral("background: %1; color: white; border: none;").arg(name),
                            QStringLiteral("background: rgba(0,0,0,31); color: rgba(0,0,0,97);"));
        case MobileCardActionButtonStyle::outlined:
            return base.arg(
                QStringLiteral("background: %1; color: %2; border: 1px solid %3;")
                    .arg(cardActionRgba(color, 0.08), name, cardActionRgba(color, 0.20)),
                QStringLiteral(
                    "background: rgba(0,0,0,10); color: rgba(0,0,0,97); border: 1px solid rgba(0,0,0,31);"));
        case MobileCardActionButtonStyle::tinted:
            return base.arg(QStringLiteral("background: %1; color: %2; border: none;")
                                .arg(cardActionRgba(color, 0.10), name),
                            QStringLiteral("background: rgba(0,0,0,31); color: rgba(0,0,0,97);"));
        case MobileCardActionButtonStyle::textOnly:
            return base.arg(QStringLiteral("background: transparent; color: %1; border: none;").arg(name),
                            QStringLiteral("color: rgba(0,0,0,97);"));
    }
    return {};
}
}  // namespace

MobileCardActionButton::MobileCardActionButton(const MobileCardAction& action, QWidget* parent)
    : QPushButton(action.label, parent), _loading(action.loading) {
    setObjectName(QStringLiteral("mobileCardActionButton"));
    const QColor color = cardActionColor(action.destructive);
    setStyleSheet(cardActionButtonSheet(action.style, color));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(14, 14));
    if (action.loading)
        setIcon(cardActionRingIcon(action.style == MobileCardActionButtonStyle::filled ? QColor(Qt::white)
                                                                                       : color));
    else if (!action.icon.isNull())
        setIcon(action.icon);
    setEnabled(action.onPressed && !action.loading);
    if (action.onPressed) {
        const std::function<void()> pressed = action.onPressed;
        connect(this, &QPushButton::clicked, this, [pressed] { pressed(); });
    }
}

MobileCardOverflowButton::MobileCardOverflowButton(const QList<MobileCardAction>& actions, QWidget* parent)
    : QToolButton(parent), _menu(new QMenu(this)) {
    setObjectName(QStringLiteral("mobileCardOverflowButton"));
    setText(QStringLiteral("⋯ 更多"));
    setToolTip(QStringLiteral("更多操作"));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QColor primary = ThemeProvider::theme().primary;
    setStyleSheet(
        QStringLiteral(
            "QToolButton { min-height: 30px; max-height: 30px; border-radius: 10px; padding: 0 10px;"
            " background: %1; border: 1px solid %2; color: %3; font-size: 12px; font-weight: 600; }"
            " QToolButton::menu-indicator { image: none; }")
            .arg(cardActionRgba(primary, 0.08), cardActionRgba(primary, 0.20), primary.name()));
    _menu->setObjectName(QStringLiteral("mobileCardOverflowMenu"));
    _menu->setStyleSheet(QStringLiteral("QMenu { border-radius: 12px; padding: 4px; }"));
    for (const MobileCardAction& action : actions) {
        const bool enabled = action.onPressed && !action.loading;
        QAction* entry = _menu->addAction(action.label);
        const QColor color = action.destructive ? cardActionColor(true) : ThemeProvider::theme().textPrimary;
        if (action.loading)
            entry->setIcon(cardActionRingIcon(color));
        else if (!action.icon.isNull())
            entry->setIcon(action.icon);
        entry->setEnabled(enabled);
        entry->setProperty("destructive", action.destructive);
        if (action.onPressed) {
            const std::function<void()> pressed = action.onPressed;
            connect(entry, &QAction::triggered, this, [pressed] { pressed(); });
        }
    }
    setVisible(!actions.isEmpty());
    // Just below the button, 6 lower.
    connect(this, &QToolButton::clicked, this,
            [this] { _menu->popup(mapToGlobal(QPoint(0, height() + 6))); });
}

MobileCardActionPlan MobileCardActionBar::plan(const QList<MobileCardAction>& actions,
                                               int maxVisibleActions) {
    QList<int> candidates;
    for (int i = 0; i < actions.size(); ++i)
        if (!actions[i].overflowOnly)
            candidates << i;
    if (candidates.size() > maxVisibleActions) {
        QList<int> pinned;
        for (int i : std::as_const(candidates))
            if (actions[i].pinned && pinned.size() < maxVisibleActions)
                pinned << i;
        QList<int> chosen = pinned;
        int free = maxVisibleActions - static_cast<int>(pinned.size());
        for (int i : std::as_const(candidates)) {
            if (free <= 0)
                break;
            if (actions[i].onPressed && !actions[i].loading && !actions[i].pinned) {
                chosen << i;
                --free;
            }
        }
        std::sort(chosen.begin(), chosen.end());
        candidates = chosen;
    }
    MobileCardActionPlan plan;
    plan.buttons = candidates;
    for (int i = 0; i < actions.size(); ++i)
        if (!candidates.contains(i))
            plan.overflow << i;
    return plan;
}

MobileCardActionBar::MobileCardActionBar(MobileCardActionBarConfig config, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mobileCardActionBar"));
    QList<QWidget*> controls;
    if (config.cardActions.isEmpty()) {
        controls = config.actions;
    } else {
        const MobileCardActionPlan p = plan(config.cardActions, config.maxVisibleActions);
        for (int i : p.buttons)
            controls << new MobileCardActionButton(config.cardActions[i]);
        if (!p.overflow.isEmpty()) {
            QList<MobileCardAction> overflow;
            for (int i : p.overflow)
                overflow << config.cardActions[i];
            controls << new MobileCardOverflowButton(overflow);
        }
    }
    if (controls.isEmpty() && !config.leading) {
        setVisible(false);
        setFixedHeight(0);
        return;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (config.showDivider) {
        auto* divider = new QFrame(this);
        divider->setObjectName(QStringLiteral("mobileCardActionDivider"));
        divider->setFixedHeight(12);
        divider->setFrameShape(QFrame::NoFrame);
        auto* line = new QFrame(divider);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #E6E6E6;"));
        auto* dividerLayout = new QVBoxLayout(divider);
        dividerLayout->setContentsMargins(0, 0, 0, 0);
        dividerLayout->addWidget(line, 0, Qt::AlignVCenter);
        column->addWidget(divider);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (config.leading) {
        config.leading->setParent(this);
        row->addWidget(config.leading, 0, Qt::AlignVCenter);
    }
    auto* wrap = new QWidget(this);
    wrap->setObjectName(QStringLiteral("mobileCardActions"));
    auto* flow = new MobileFlowLayout(wrap, 6, 4, Qt::AlignRight);
    for (QWidget* control : std::as_const(controls)) {
        control->setParent(wrap);
        flow->addWidget(control);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    wrap->setSizePolicy(policy);
    row->addWidget(wrap, 1);
    column->addLayout(row);
}

QList<MobileCardActionButton*> MobileCardActionBar::buttons() const {
    return findChildren<MobileCardActionButton*>();
}

MobileCardOverflowButton* MobileCardActionBar::overflowButton() const {
    return findChild<MobileCardOverflowButton*>();
}
