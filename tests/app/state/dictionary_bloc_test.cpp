#include "state/dictionary_bloc.h"
#include "app/model/sys/record_test_util.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace {

DictionaryEntries entries(std::initializer_list<std::pair<const char*, const char*>> codes) {
    DictionaryEntries out;
    for (const auto& [code, text] : codes) {
        DictionaryVo entry;
        entry.value = QString::fromUtf8(code);
        if (text)
            entry.text = QString::fromUtf8(text);
        out.insert(entry.value, entry);
    }
    return out;
}

TEST(DictionaryBLoC, BuiltInCompletionColours) {
    DictionaryBLoC dictionaries;
    const DictionaryEntries& colors = dictionaries.map().value(QStringLiteral("common_cs_color"));
    EXPECT_EQ(colors.keys(), QStringList({QStringLiteral("Y"), QStringLiteral("U")}));
    EXPECT_EQ(writeJson(colors.find(QStringLiteral("Y"))->toJson()),
              QStringLiteral(R"({"value":"Y","text":"已完成","webClass":"font-gray","orderby":1})"));
    EXPECT_EQ(writeJson(colors.find(QStringLiteral("U"))->toJson()),
              QStringLiteral(R"({"value":"N","text":"未完成","webClass":null,"orderby":2})"));
    EXPECT_EQ(dictionaries.getDicText(QStringLiteral("common_cs_color"), QStringLiteral("U")),
              QStringLiteral("未完成"));
    EXPECT_EQ(dictionaries.getDicText(QStringLiteral("common_cs_color"), QStringLiteral("N")), QString());
}

TEST(DictionaryBLoC, TextOfACode) {
    DictionaryBLoC dictionaries;
    dictionaries.update(QStringLiteral("biz_alloc_type"), entries({{"3", "领料"}, {"4", nullptr}}));
    const std::tuple<QString, JsonValue, QString> cases[] = {
        {QStringLiteral("biz_alloc_type"), JsonValue(3), QStringLiteral("领料")},
        {QStringLiteral("biz_alloc_type"), JsonValue(QStringLiteral("3")), QStringLiteral("领料")},
        {QStringLiteral("biz_alloc_type"), JsonValue(4), QString()},  // entry without text
        {QStringLiteral("biz_alloc_type"), JsonValue(5), QString()},
        {QStringLiteral("biz_alloc_type"), JsonValue(), QString()},
        {QStringLiteral("biz_alloc_type"), JsonValue(QString()), QString()},
        {QString(), JsonValue(3), QString()},
        {QStringLiteral("not_loaded"), JsonValue(3), QString()},
    };
    for (const auto& [type, value, expected] : cases)
        EXPECT_EQ(dictionaries.getDicText(type, value), expected)
            << type.toStdString() << " " << writeJson(value).toStdString();
}

TEST(DictionaryBLoC, UpdateReplacesOneTypeAndPublishesIt) {
    DictionaryBLoC dictionaries;
    std::vector<std::pair<QString, QStringList>> events;
    QObject::connect(
        &dictionaries, &DictionaryBLoC::changed,
        [&](const QString& type, const DictionaryEntries& e) { events.emplace_back(type, e.keys()); });
    dictionaries.update(QStringLiteral("common_cs_color"), entries({{"A", "甲"}}));
    dictionaries.update(QStringLiteral("common_sts"), entries({{"Y", "启用"}, {"N", "停用"}}));
    EXPECT_EQ(dictionaries.getDicText(QStringLiteral("common_cs_color"), QStringLiteral("Y")), QString());
    EXPECT_EQ(dictionaries.getDicText(QStringLiteral("common_cs_color"), QStringLiteral("A")),
              QStringLiteral("甲"));
    EXPECT_TRUE(events.empty()) << "delivered after update returns";
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, QStringLiteral("common_cs_color"));
    EXPECT_EQ(events[1].second, QStringList({QStringLiteral("Y"), QStringLiteral("N")}));
}

}  // namespace
