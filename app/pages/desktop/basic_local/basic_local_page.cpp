#include "pages/desktop/basic_local/basic_local_page.h"

#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "utils/app_text_styles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

BasicLocalPage::BasicLocalPage(QWidget* child, BasicLocalPageOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _items(buildItems()), _child(child) {
    setObjectName(QStringLiteral("basicLocalPage"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* pane = new QFrame(this);
    pane->setObjectName(QStringLiteral("basicLocalNavPane"));
    pane->setFixedWidth(210);
    pane->setAttribute(Qt::WA_StyledBackground);
    pane->setStyleSheet(QStringLiteral(
        "QFrame#basicLocalNavPane { background: #FFF7F8FA; border: 1px solid #FFD1D5DB; border-radius: 6px; }"
        "QPushButton { text-align: left; border: none; border-radius: 4px; padding: 7px 14px; background: "
        "transparent; color: #FF1F2937; }"
        "QPushButton:hover { background: #FFEDEFF3; }"
        "QPushButton:checked { background: #FFE0ECFF; color: #FF2563EB; font-weight: 600; }"
        "QFrame#basicLocalNavSeparator { background: #FFE5E7EB; border: none; }"));
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(8, 10, 8, 10);
    paneLayout->setSpacing(1);
    int entry = 0;
    for (const BasicLocalNavItem& item : _items) {
        if (item.separator()) {
            auto* line = new QFrame(pane);
            line->setObjectName(QStringLiteral("basicLocalNavSeparator"));
            line->setFixedHeight(1);
            paneLayout->addSpacing(4);
            paneLayout->addWidget(line);
            paneLayout->addSpacing(4);
            continue;
        }
        auto* button = new QPushButton(item.label, pane);
        button->setObjectName(QStringLiteral("basicLocalNavEntry-%1").arg(entry++));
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
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(214);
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

QList<BasicLocalNavItem> BasicLocalPage::buildItems() {
    const auto e = [](const char* label, const char* route) {
        return BasicLocalNavItem{QString::fromUtf8(label), QString::fromUtf8(route)};
    };
    return {e("产品", "/basic_local"),
            e("产品系列", "/basic_local/item_series"),
            {},
            e("变体属性", "/basic_local/attri"),
            e("变体属性值", "/basic_local/attrival"),
            {},
            e("客户", "/basic_local/customer"),
            e("加工商", "/basic_local/partner"),
            e("供应商", "/basic_local/supplier"),
            {},
            e("辖区", "/basic_local/managed_area"),
            e("厂区", "/basic_local/factory_area"),
            e("库位", "/basic_local/shelf"),
            e("资源日历", "/basic_local/calendar"),
            e("工作组", "/basic_local/team"),
            {},
            e("采购物料材质", "/basic_local/material_series"),
            e("采购物料类型", "/basic_local/material_type"),
            {},
            e("单位", "/basic_local/unit"),
            e("工艺模板", "/basic_local/process_template"),
            {},
            e("员工", "/basic_local/employe"),
            e("员工类型", "/basic_local/employe_type"),
            e("设备", "/basic_local/machine"),
            e("设备类型", "/basic_local/machine_type"),
            e("工装", "/basic_local/tooling")};
}

std::optional<int> BasicLocalPage::calculateSelectedIndex(const QList<BasicLocalNavItem>& items,
                                                          const QString& location) {
    int index = 0;
    for (const BasicLocalNavItem& item : items) {
        if (item.separator())
            continue;
        if (item.route == location)
            return index;
        ++index;
    }
    return std::nullopt;
}

std::optional<int> BasicLocalPage::selectedIndex() const {
    return calculateSelectedIndex(_items, _options.location ? _options.location() : QString());
}

void BasicLocalPage::refreshSelection() {
    const std::optional<int> selected = selectedIndex();
    for (int i = 0; i < _buttons.size(); ++i)
        _buttons[i]->setChecked(selected == i);
}

void BasicLocalPage::choose(const QString& route) {
    const QString location = _options.location ? _options.location() : QString();
    if (location != route && _options.go)
        _options.go(route);
}

void BasicLocalPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(
        QStringLiteral("BasicLocalPage"), [](const RoutePageContext& context, QWidget* parent) {
            BasicLocalPageOptions options;
            options.location = [] { return router().location(); };
            options.go = [](const QString& route) { router().go(route); };
            auto* page = new BasicLocalPage(context.innerNavigator, std::move(options), parent);
            QObject::connect(&router(), &AppRouter::locationChanged, page, &BasicLocalPage::refreshSelection);
            return static_cast<QWidget*>(page);
        });
}
