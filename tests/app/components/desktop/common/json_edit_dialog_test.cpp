#include "components/desktop/common/json_edit_dialog.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFutureInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

namespace {

// Shows the name dialog as a plain widget and completes its future when it closes.
struct JsonEditTestNameDialogs {
    std::shared_ptr<QPromise<QVariant>> promise;
    QPointer<JsonSaveAsNameDialog> dialog;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();

    JsonEditDialog::NameDialogOpener opener() {
        return [this](QWidget*, std::function<QWidget*(QWidget*)> builder) {
            promise = std::make_shared<QPromise<QVariant>>();
            promise->start();
            dialog = qobject_cast<JsonSaveAsNameDialog*>(builder(host.get()));
            QObject::connect(dialog, &JsonSaveAsNameDialog::closing, host.get(), [this] {
                promise->addResult(QVariant(dialog->nameEdit()->text().trimmed().isEmpty() ? false : true));
                promise->finish();
            });
            host->show();
            return promise->future();
        };
    }
};

TEST(JsonEditDialogTest, OpensIndentedAndSavesCompactly) {
    std::optional<QString> saved;
    JsonEditDialog dialog(QStringLiteral(R"({"page":{"w":80,"rows":[1,"二",null,[]]},"x":{}})"),
                          [&](const QString& text) { saved = text; }, {});
    QSignalSpy closing(&dialog, &JsonEditDialog::closing);
    dialog.resize(800, 560);
    dialog.show();
    EXPECT_EQ(dialog.editor()->toPlainText(),
              QStringLiteral(
                  "{\n  \"page\": {\n    \"w\": 80,\n    \"rows\": [\n      1,\n      \"二\",\n      null,\n"
                  "      []\n    ]\n  },\n  \"x\": {}\n}"));
    EXPECT_EQ(dialog.editor()->placeholderText(), QStringLiteral("在这里编辑 JSON..."));
    EXPECT_EQ(dialog.editor()->font().pixelSize(), 14);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/json_edit_dialog.png")));
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    EXPECT_EQ(saved, QStringLiteral(R"({"page":{"w":80,"rows":[1,"二",null,[]]},"x":{}})"));
    EXPECT_EQ(closing.size(), 1);
}

TEST(JsonEditDialogTest, TextThatIsNotJsonNeverReachesTheActions) {
    for (const char* text : {"{\"page\":", "", "not json"}) {
        SCOPED_TRACE(text);
        std::optional<QString> saved;
        bool savedAs = false;
        JsonEditDialog dialog(
            QString::fromUtf8(text), [&](const QString& t) { saved = t; },
            [&](const QString&, const QString&) { savedAs = true; });
        JsonEditTestNameDialogs names;
        dialog.setNameDialogOpener(names.opener());
        dialog.show();
        // A text that does not parse opens unchanged.
        EXPECT_EQ(dialog.editor()->toPlainText(), QString::fromUtf8(text));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.saveAsButton(), Qt::LeftButton);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(savedAs);
        EXPECT_FALSE(names.dialog);
        EXPECT_TRUE(dialog.errorBar()->isVisible());
        EXPECT_TRUE(dialog.errorLabel()->text().startsWith(QStringLiteral("JSON 语法错误: ")))
            << dialog.errorLabel()->text().toStdString();
        // A valid text later does not clear the bar; its close button does.
        dialog.editor()->setPlainText(QStringLiteral("1"));
        EXPECT_TRUE(dialog.getAndValidateJson().has_value());
        EXPECT_TRUE(dialog.errorBar()->isVisible());
        QTest::mouseClick(dialog.findChild<QWidget*>(QStringLiteral("jsonEditErrorClose")), Qt::LeftButton);
        EXPECT_FALSE(dialog.errorBar()->isVisible());
    }
}

TEST(JsonEditDialogTest, SaveAsAsksATrimmedNameInItsOwnDialog) {
    std::optional<std::pair<QString, QString>> savedAs;
    auto dialog = std::make_unique<JsonEditDialog>(
        QStringLiteral("{\"page\":1}"), [](const QString&) {},
        [&](const QString& name, const QString& text) { savedAs = std::make_pair(name, text); });
    QSignalSpy closing(dialog.get(), &JsonEditDialog::closing);
    JsonEditTestNameDialogs names;
    dialog->setNameDialogOpener(names.opener());
    dialog->show();
    dialog->editor()->setPlainText(QStringLiteral("{ \"page\" : 2 }"));
    QTest::mouseClick(dialog->saveAsButton(), Qt::LeftButton);
    ASSERT_TRUE(names.dialog);
    EXPECT_EQ(names.dialog->nameEdit()->placeholderText(), QStringLiteral("例如: 出库单2"));

    names.dialog->nameEdit()->setText(QStringLiteral("   "));
    QTest::mouseClick(names.dialog->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(savedAs);
    EXPECT_FALSE(names.promise->future().isFinished());

    names.dialog->nameEdit()->setText(QStringLiteral("  出库单（宽）  "));
    QTest::mouseClick(names.dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(savedAs);
    EXPECT_EQ(savedAs->first, QStringLiteral("出库单（宽）"));
    EXPECT_EQ(savedAs->second, QStringLiteral("{\"page\":2}"));
    EXPECT_TRUE(waitUntil([&] { return closing.size() == 1; }));
}

}  // namespace
