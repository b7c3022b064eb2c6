#include "components/mobile/common/form/batch/add_mat_batch_page_mobile.h"
#include "components/mobile/common/form/form_text_fields.h"
#include "fake_clock.h"
#include "model/biz/mat_batch_vo.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class AddMatBatchPageMobileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            warnings.append(text);
            return true;
        });
    }
    void TearDown() override { InfoUtils::setNoticePresenter({}); }
    AddMatBatchPageServices services() {
        AddMatBatchPageServices s;
        s.load = [this](QString path) -> QCoro::Task<std::optional<JsonObject>> {
            loads.append(path);
            co_await clock.sleep(std::chrono::milliseconds(20));
            JsonObject stored;
            stored.insert(QStringLiteral("id"), JsonValue(QStringLiteral("B7")));
            stored.insert(QStringLiteral("code"), JsonValue(QStringLiteral("库存批次")));
            stored.insert(QStringLiteral("manualNo"), JsonValue(QStringLiteral("HM-1")));
            co_return stored;
        };
        s.save = [this](QString path, JsonValue body) -> QCoro::Task<CommonMessage> {
            saves.append({path, body});
            co_await clock.sleep(std::chrono::milliseconds(10));
            if (refuse)
                co_return CommonMessage(false, QStringLiteral("批次号重复"));
            CommonMessage ok(true, QString());
            ok.result = body;
            co_return ok;
        };
        s.customerField = [this](std::optional<QString> id,
                                 std::function<void(const std::optional<QString>&)> picked) {
            customerStart = id;
            pickCustomer = std::move(picked);
            return new QLabel(QStringLiteral("客户选择"));
        };
        return s;
    }
    void screenshot(QWidget* page, const QString& name) {
        processEventsFor(std::chrono::milliseconds(0));
        const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
        QDir().mkpath(folder.path());
        EXPECT_TRUE(page->grab().save(folder.filePath(name + QStringLiteral(".png"))));
    }

    FakeClock clock;
    bool refuse = false;
    QStringList loads;
    QList<QPair<QString, JsonValue>> saves;
    QStringList warnings;
    std::optional<QString> customerStart;
    std::function<void(const std::optional<QString>&)> pickCustomer;
};

TEST_F(AddMatBatchPageMobileTest, NewBatchFromAKeywordValidatesSavesAndAnswers) {
    auto batch = std::make_shared<MatBatchVo>(QStringLiteral("K-88"));
    batch->eventNodeId = QStringLiteral("N1");
    AddMatBatchPageMobile page(batch, services());
    page.resize(390, 720);
    page.show();
    std::vector<std::shared_ptr<MatBatchVo>> answers;
    QObject::connect(&page, &AddMatBatchPageMobile::closed,
                     [&answers](const auto& saved) { answers.push_back(saved); });
    EXPECT_EQ(page.title()->text(), QStringLiteral("添加批次"));
    EXPECT_EQ(page.codeInput()->lineEdit()->text(), QStringLiteral("K-88"));
    screenshot(&page, QStringLiteral("add_mat_batch_page_mobile"));

    page.codeInput()->lineEdit()->setFocus();
    page.codeInput()->lineEdit()->selectAll();
    QTest::keyClick(page.codeInput()->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(page.codeInput()->errorText(), QStringLiteral("此项必填")) << "checked on user interaction";
    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(saves.isEmpty());

    QTest::keyClicks(page.codeInput()->lineEdit(), QStringLiteral("K-89"));
    QTest::keyClicks(page.memoInput()->lineEdit(), QStringLiteral("rework"));
    pickCustomer(QStringLiteral("C3"));
    refuse = true;
    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(page.saveButton()->isEnabled()) << "no second press while saving";
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].first, QStringLiteral("biz/batch/w/insert.do"));
    const MatBatchVo sent = MatBatchVo::fromJson(saves[0].second);
    EXPECT_EQ(sent.code, QStringLiteral("K-89"));
    EXPECT_EQ(sent.memo, QStringLiteral("rework"));
    EXPECT_EQ(sent.targetCustomerId, QStringLiteral("C3"));
    EXPECT_EQ(sent.eventNodeId, QStringLiteral("N1")) << "other fields go back as they came";
    EXPECT_EQ(warnings, QStringList{QStringLiteral("批次号重复")});
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(page.saveButton()->isEnabled());
    EXPECT_EQ(page.codeInput()->lineEdit()->text(), QStringLiteral("K-89"));

    refuse = false;
    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_NE(answers[0], nullptr);
    EXPECT_EQ(answers[0]->code, QStringLiteral("K-89"));
}

TEST_F(AddMatBatchPageMobileTest, ExistingBatchWaitsForTheStoredRecordAndTheBackButtonAnswersNothing) {
    auto batch = std::make_shared<MatBatchVo>(QStringLiteral("旧"));
    batch->id = QStringLiteral("B7");
    QWidget window;
    window.resize(390, 720);
    window.show();
    std::optional<std::shared_ptr<MatBatchVo>> answer;
    auto ask = [&]() -> QCoro::Task<> {
        auto open = AddMatBatchPageMobile::opener(services());
        auto pending = open(&window, batch);
        answer = co_await std::move(pending);
    };
    startDetached(ask());
    processEventsFor(std::chrono::milliseconds(0));
    auto* page = window.findChild<AddMatBatchPageMobile*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title()->text(), QStringLiteral("编辑批次"));
    EXPECT_TRUE(page->loading());
    EXPECT_EQ(page->codeInput(), nullptr) << "only the progress ring while loading";
    EXPECT_EQ(loads, QStringList{QStringLiteral("biz/batch/r/load.ajax?id=B7")});
    clock.advance(std::chrono::milliseconds(20));
    ASSERT_NE(page->codeInput(), nullptr);
    EXPECT_EQ(page->codeInput()->lineEdit()->text(), QStringLiteral("库存批次"));
    EXPECT_EQ(page->manualNoInput()->lineEdit()->text(), QStringLiteral("HM-1"));
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, nullptr);
    EXPECT_TRUE(saves.isEmpty());
}
