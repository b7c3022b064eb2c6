#include "pages/desktop/home_navigation.h"

#include "components/desktop/navigation/route_table.h"

std::vector<HomeNavigationEntry> HomeNavigation::allEntries() {
    return {
        {QStringLiteral("产品节点图"), QStringLiteral("/home")},
        {QStringLiteral("派工单"), QStringLiteral("/workbenches")},
        agentEntry(),
        {QStringLiteral("厂区状态"), QStringLiteral("/machine_status")},
        {QStringLiteral("结存查询"), QStringLiteral("/stock")},
        {QStringLiteral("流转记录"), QStringLiteral("/allocation")},
        {QStringLiteral("加工记录"), QStringLiteral("/process")},
        {QStringLiteral("订单"), QStringLiteral("/orders")},
        {QStringLiteral("客户账单"), QStringLiteral("/customer_receivable")},
        {QStringLiteral("基础配置"), QStringLiteral("/basic_local")},
        {QStringLiteral("系统配置"), QStringLiteral("/config")},
    };
}

HomeNavigationEntry HomeNavigation::agentEntry() {
    return {QStringLiteral("AI 工作台"), QStringLiteral("/agent")};
}

bool HomeNavigation::agentAllowed(const std::optional<QSet<QString>>& rights) {
    return AppRoutes::hasAgentEntryAccess(rights);
}

std::vector<HomeNavigationEntry> HomeNavigation::configure(std::vector<HomeNavigationEntry> current,
                                                           const std::optional<QSet<QString>>& rights) {
    if (current.empty())
        current = allEntries();
    std::erase_if(current,
                  [](const HomeNavigationEntry& e) { return e.rootPath == QStringLiteral("/agent"); });
    if (agentAllowed(rights))
        current.insert(current.begin() + std::min<size_t>(2, current.size()), agentEntry());
    return current;
}

bool HomeNavigation::matches(const QString& rootPath, const QString& path) {
    return path == rootPath || path.startsWith(rootPath + QLatin1Char('/'));
}

int HomeNavigation::selectedPaneIndex(const std::vector<HomeNavigationEntry>& entries, const QString& path) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (matches(entries[i].rootPath, path))
            return static_cast<int>(i);
    }
    return 0;
}

std::optional<QString> HomeNavigation::activeRootPath(const std::vector<HomeNavigationEntry>& entries,
                                                      const QString& path) {
    for (const HomeNavigationEntry& e : entries) {
        if (matches(e.rootPath, path))
            return e.rootPath;
    }
    return std::nullopt;
}

int HomeNavigation::focusNeighbour(int count, int index, int step) {
    if (count <= 0)
        return -1;
    return ((index + step) % count + count) % count;
}
