#include "components/desktop/navigation/side_nav_frame.h"

#include "utils/app_text_styles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SideNavFrame::SideNavFrame(const QString& name, QList<SideNavItem> items, QWidget* child,
                           SideNavRouting routing, QWidget* parent)
    : QWidget(parent), _routing(std::move(routing)), _items(std::move(items)), _child(child) {
    setObjectName(name + QStringLiteral("Page"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const QString paneName = name + QStringLiteral("NavPane");
    const QString separatorName = name + QStringLiteral("NavSeparator");
    auto* pane = new QFrame(this);
    pane->setObjectName(paneName);
    pane->setAttribute(Qt::WA_StyledBackground);
    pane->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: #FFF7F8FA; border-right: 1px solid #FFE5E7EB; }"
                       "QPushButton { text-align: left; border: none; border-radius: 4px; padding: 7px 14px; "
                       "background: transparent; color: #FF1F2937; }"
                       "QPushButton:hover { background: #FFEDEFF3; }"
                       "QPushButton:checked { background: #FFE0ECFF; color: #FF2563EB; font-weight: 600; }"
                       "QFrame#%2 { background: #FFE5E7EB; border: none; }")
            .arg(paneName, separatorName));
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(8, 10, 8, 10);
    paneLayout->setSpacing(1);
    int entry = 0;
    for (const SideNavItem& item : _items) {
        if (item.separator()) {
            auto* line = new QFrame(pane);
            line->setObjectName(separatorName);
            line->setFixedHeight(1);
            paneLayout->addSpacing(4);
            paneLayout->addWidget(line);
            paneLayout->addSpacing(4);
            continue;
        }
        auto* button = new QPushButton(item.label, pane);
        button->setObjectName(name + QStringLiteral("NavEntry-%1").arg(entry++));
        button->setCheckable(true);
        button->setFont(AppTextStyles::body().font);
        button->setCursor(Qt::PointingHandCursor);
        const QString route = item.route;
        connect(button, &QPushButton::clicked, this, [this, route] {
            choose(route);
            refreshSelection();
        });
        paneLayout->addWidget(button);
        _buttons << button;
    }
    paneLayout->addStretch();
    // A long list scrolls on a short window instead of squeezing its entries.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(210);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(pane);
    layout->addWidget(scroll);
    if (child) {
        child->setParent(this);
        layout->addWidget(child, 1);
    } else {
        layout->addStretch(1);
    }
    refreshSelection();
}

std::optional<int> SideNavFrame::calculateSelectedIndex(const QList<SideNavItem>& items,
                                                        const QString& location) {
    int index = 0;
    for (const SideNavItem& item : items) {
        if (item.separator())
            continue;
        if (item.route == location)
            return index;
        ++index;
    }
    return std::nullopt;
}

std::optional<int> SideNavFrame::selectedIndex() const {
    return calculateSelectedIndex(_items, _routing.location ? _routing.location() : QString());
}

void SideNavFrame::refreshSelection() {
    const std::optional<int> selected = selectedIndex();
    for (int i = 0; i < _buttons.size(); ++i)
        _buttons[i]->setChecked(selected == i);
}

void SideNavFrame::choose(const QString& route) {
    const QString location = _routing.location ? _routing.location() : QString();
    if (location != route && _routing.go)
        _routing.go(route);
}
