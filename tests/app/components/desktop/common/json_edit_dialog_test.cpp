#include "components/desktop/common/json_edit_dialog.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

TEST(JsonEditDialogTest, RefusesInvalidJsonAndAsksANameBeforeSavingAs) {
    std::optional<QString> saved;
    std::optional<std::pair<QString, QString>> savedAs;
    JsonEditDialog dialog(
        QStringLiteral("{\"page\":1}"), [&](const QString& text) { saved = text; },
        [&](const QString& name, const QString& text) { savedAs = std::make_pair(name, text); });
    dialog.show();

    dialog.editor()->setPlainText(QStringLiteral("{\"page\":"));
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(dialog.errorLabel()->isVisible());
    EXPECT_TRUE(dialog.errorLabel()->text().startsWith(QStringLiteral("JSON 语法错误: ")))
        << dialog.errorLabel()->text().toStdString();

    dialog.editor()->setPlainText(QStringLiteral("{\"page\":2}"));
    QTest::mouseClick(dialog.saveAsButton(), Qt::LeftButton);
    EXPECT_FALSE(savedAs) << "no name yet";
    dialog.nameEdit()->setText(QStringLiteral("  出库单（宽）  "));
    QTest::mouseClick(dialog.saveAsButton(), Qt::LeftButton);
    ASSERT_TRUE(savedAs);
    EXPECT_EQ(savedAs->first, QStringLiteral("出库单（宽）"));
    EXPECT_EQ(savedAs->second, QStringLiteral("{\"page\":2}"));

    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    EXPECT_EQ(saved, QStringLiteral("{\"page\":2}"));
}
