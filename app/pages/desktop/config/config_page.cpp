#include "pages/desktop/config/config_page.h"

#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "state/bloc_provider.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_text_styles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ConfigPage::ConfigPage(QWidget* child, ConfigPageOptions options, QWidget* parent)
    : QWidget(parent)
    , _options(std::move(options))
    , _items(buildItems(_options.aiOpsAllowed))
    , _child(child) {
    setObjectName(QStringLiteral("configPage"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* pane = new QFrame(this);
    pane->setObjectName(QStringLiteral("configNavPane"));
    pane->setFixedWidth(200);
    pane->setAttribute(Qt::WA_StyledBackground);
    pane->setStyleSheet(QStringLiteral(
        "QFrame#configNavPane { background: #FFF7F8FA; border-right: 1px solid #FFE5E7EB; }"
        "QPushButton { text-align: left; border: none; border-radius: 4px; padding: 8px 14px; background: "
        "transparent; color: #FF1F2937; }"
        "QPushButton:hover { background: #FFEDEFF3; }"
        "QPushButton:checked { background: #FFE0ECFF; color: #FF2563EB; font-weight: 600; }"
        "QFrame#configNavSeparator { background: #FFE5E7EB; }"));
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(8, 12, 8, 12);
    paneLayout->setSpacing(2);
    int entry = 0;
    for (const ConfigNavItem& item : _items) {
        if (item.separator()) {
            auto* line = new QFrame(pane);
            line->setObjectName(QStringLiteral("configNavSeparator"));
            line->setFixedHeight(1);
            paneLayout->addSpacing(6);
            paneLayout->addWidget(line);
            paneLayout->addSpacing(6);
            continue;
        }
        auto* button = new QPushButton(item.label, pane);
        button->setObjectName(QStringLiteral("configNavEntry-%1").arg(entry++));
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
    layout->addWidget(pane);
    if (child) {
        child->setParent(this);
        layout->addWidget(child, 1);
    } else {
        layout->addStretch(1);
    }
    refreshSelection();
}

QList<ConfigNavItem> ConfigPage::buildItems(bool aiOpsAllowed) {
    QList<ConfigNavItem> items{
        {QStringLiteral("在职用户"), QStringLiteral("/config")},
        {QStringLiteral("离职用户"), QStringLiteral("/config/user_leave")},
        {},
        {QStringLiteral("角色管理"), QStringLiteral("/config/role")},
    };
    if (aiOpsAllowed) {
        items << ConfigNavItem{}
              << ConfigNavItem{QStringLiteral("AI 配置"), QStringLiteral("/config/ai_config")}
              << ConfigNavItem{QStringLiteral("租户账户表"), QStringLiteral("/config/ai_accounts")}
              << ConfigNavItem{QStringLiteral("AI 资金管理"), QStringLiteral("/config/ai_funds")}
              << ConfigNavItem{QStringLiteral("AI 消费与异常"), QStringLiteral("/config/ai_consumption")};
    }
    return items;
}

std::optional<int> ConfigPage::calculateSelectedIndex(const QList<ConfigNavItem>& items,
                                                      const QString& location) {
    int index = 0;
    for (const ConfigNavItem& item : items) {
        if (item.separator())
            continue;
        if (item.route == location)
            return index;
        ++index;
    }
    return std::nullopt;
}

std::optional<int> ConfigPage::selectedIndex() const {
    return calculateSelectedIndex(_items, _options.location ? _options.location() : QString());
}

void ConfigPage::refreshSelection() {
    const std::optional<int> selected = selectedIndex();
    for (int i = 0; i < _buttons.size(); ++i)
        _buttons[i]->setChecked(selected == i);
}

void ConfigPage::choose(const QString& route) {
    const QString location = _options.location ? _options.location() : QString();
    if (location != route && _options.go)
        _options.go(route);
}

void ConfigPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(
        QStringLiteral("ConfigPage"), [](const RoutePageContext& context, QWidget* parent) {
            BlocProvider& provider = BlocProvider::of(parent);
            ConfigPageOptions options;
            options.location = [] { return router().location(); };
            options.go = [](const QString& route) { router().go(route); };
            options.aiOpsAllowed = provider.localTenantBLoC().value() == 1 &&
                                   provider.userDetailBLoC().hasResource(QStringLiteral("support_s"));
            auto* page = new ConfigPage(context.innerNavigator, std::move(options), parent);
            QObject::connect(&router(), &AppRouter::locationChanged, page, &ConfigPage::refreshSelection);
            return static_cast<QWidget*>(page);
        });
}
