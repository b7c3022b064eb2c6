#include "config_test_fixture.h"

#include "pages/desktop/config/config_page.h"

#include <QPushButton>

namespace {

QStringList configPageTestLabels(const QList<ConfigNavItem>& items) {
    QStringList labels;
    for (const ConfigNavItem& item : items)
        labels << (item.separator() ? QStringLiteral("—") : item.label);
    return labels;
}

TEST(ConfigPageItemsTest, TheAiOperationsEntriesNeedTheAccess) {
    EXPECT_EQ(configPageTestLabels(ConfigPage::buildItems(false)),
              (QStringList{"在职用户", "离职用户", "—", "角色管理"}));
    EXPECT_EQ(configPageTestLabels(ConfigPage::buildItems(true)),
              (QStringList{"在职用户", "离职用户", "—", "角色管理", "—", "AI 配置", "租户账户表",
                           "AI 资金管理", "AI 消费与异常"}));
}

TEST(ConfigPageItemsTest, OnlyAnExactLocationHighlightsAnEntry) {
    struct Case {
        const char* location;
        bool ai;
        std::optional<int> index;
    };
    for (const Case& c :
         {Case{"/config", false, 0}, Case{"/config/user_leave", false, 1}, Case{"/config/role", false, 2},
          Case{"/config/ai_funds", true, 5}, Case{"/config/ai_funds", false, std::nullopt},
          Case{"/config?x=1", false, std::nullopt}, Case{"/config/role/", false, std::nullopt}}) {
        EXPECT_EQ(
            ConfigPage::calculateSelectedIndex(ConfigPage::buildItems(c.ai), QString::fromUtf8(c.location)),
            c.index)
            << c.location;
    }
}

TEST(ConfigPageWidgetTest, ChoosingAnEntryReplacesTheLocationUnlessItIsTheCurrentOne) {
    QString location = QStringLiteral("/config");
    QStringList gone;
    ConfigPageOptions options;
    options.location = [&] { return location; };
    options.go = [&](const QString& route) {
        gone << route;
        location = route;
    };
    auto* child = new QLabel(QStringLiteral("body"));
    ConfigPage page(child, options);
    page.resize(900, 500);
    page.show();
    ASSERT_EQ(page.entryButtons().size(), 3);
    EXPECT_TRUE(page.entryButtons()[0]->isChecked());
    EXPECT_EQ(child->parentWidget(), &page);

    page.entryButtons()[0]->click();
    EXPECT_TRUE(gone.isEmpty());
    EXPECT_TRUE(page.entryButtons()[0]->isChecked());
    page.entryButtons()[2]->click();
    EXPECT_EQ(gone, QStringList{QStringLiteral("/config/role")});
    EXPECT_TRUE(page.entryButtons()[2]->isChecked());
    EXPECT_FALSE(page.entryButtons()[0]->isChecked());
    location = QStringLiteral("/config/ai_config");
    page.refreshSelection();
    for (QPushButton* b : page.entryButtons())
        EXPECT_FALSE(b->isChecked());
}

}  // namespace
