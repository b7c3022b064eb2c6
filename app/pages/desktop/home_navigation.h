#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// One entry of the home navigation: its title and its branch's root path (its key).
struct HomeNavigationEntry {
    QString title;
    QString rootPath;
    friend bool operator==(const HomeNavigationEntry&, const HomeNavigationEntry&) = default;
};

// The rules of the home navigation, free of widgets.
class HomeNavigation {
public:
    // The eleven entries in order, the agent entry third.
    static std::vector<HomeNavigationEntry> allEntries();
    static HomeNavigationEntry agentEntry();
    // Whether the rights show the agent entry ("ai_agent_workspace_r", "ai_billing_self_r"
    // or "ai_billing_tenant_r").
    static bool agentAllowed(const std::optional<QSet<QString>>& rights);
    // The entries for the rights: `current` without any "/agent" entry, and a fresh agent
    // entry inserted third when the rights allow it. An empty `current` starts from all
    // entries.
    static std::vector<HomeNavigationEntry> configure(std::vector<HomeNavigationEntry> current,
                                                      const std::optional<QSet<QString>>& rights);
    // Whether an entry's root path matches a location path: equal, or followed by "/".
    static bool matches(const QString& rootPath, const QString& path);
    // The highlighted entry: the first that matches the path; 0 when none does.
    static int selectedPaneIndex(const std::vector<HomeNavigationEntry>& entries, const QString& path);
    // The root path of the first matching entry, or none.
    static std::optional<QString> activeRootPath(const std::vector<HomeNavigationEntry>& entries,
                                                 const QString& path);
    // The entry that Left (step -1) or Right (step +1) moves the focus to, wrapping.
    static int focusNeighbour(int count, int index, int step);
};
