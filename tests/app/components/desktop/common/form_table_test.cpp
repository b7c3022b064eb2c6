#include "components/desktop/common/form_table.h"
#include "components/desktop/common/form_label.h"

#include "dao/app_dio.h"
#include "fake_mes_server.h"
#include "test_wait.h"
#include "utils/info_utils.h"
#include "utils/json_value.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

struct FormTableTestLine {
    QString name;
    FormTableTestLine copy() const { return FormTableTestLine{name + QStringLiteral("副本")}; }
};

struct FormTableTestPlain {
    QString name;
};

// An input that says whether it shows a validation line.
class FormTableTestAware : public QLineEdit, public HasValidatorAware {
public:
    explicit FormTableTestAware(bool answer) : _answer(answer) {}
    bool hasValidator() const override { return _answer; }

private:
    bool _answer;
};

}  // namespace

TEST(FormTableLayout, ColumnWidthsAndBodyLimits) {
    EXPECT_EQ(form_table::linkColumnWidth(BtnCtrl::none()), 0);
    EXPECT_EQ(form_table::linkColumnWidth(BtnCtrl::deleteOnly()), 58);
    EXPECT_EQ(form_table::linkColumnWidth(BtnCtrl{true, false}), 58);
    EXPECT_EQ(form_table::linkColumnWidth(BtnCtrl::both()), 96);

    const QList<TableColumn> mixed{{ColumnWidth::fixed(120), {}, QStringLiteral("工序")},
                                   {ColumnWidth::flexible(1), {}, QStringLiteral("数量")},
                                   {ColumnWidth::flexible(3), {}, QStringLiteral("备注")}};
    // 602 available: a table 600 wide; 120 fixed and 96 of links leave 384 for 1 : 3.
    EXPECT_EQ(form_table::columnWidths(mixed, BtnCtrl::both(), 602, true), (QList<double>{120, 96, 288, 96}));
    // Too narrow with fitWidth: the flexible columns get nothing, the table never grows.
    EXPECT_EQ(form_table::columnWidths(mixed, BtnCtrl::none(), 100, true), (QList<double>{120, 0, 0}));

    const QList<TableColumn> threeFlex{{ColumnWidth::flexible(1), {}, {}},
                                       {ColumnWidth::flexible(1), {}, {}},
                                       {ColumnWidth::flexible(1), {}, {}}};
    double sum = 0;
    for (double w : form_table::columnWidths(threeFlex, BtnCtrl::both(), 300, false))
        sum += w;
    EXPECT_EQ(sum, 3 * 175 + 96) << "fitWidth false: at least as wide as its columns";

    EXPECT_EQ(form_table::bodyHeightLimit(300, 200, 1000), 300) << "maxHeight decides";
    EXPECT_EQ(form_table::bodyHeightLimit(std::nullopt, 200, 1000), 800);
    EXPECT_EQ(form_table::bodyHeightLimit(std::nullopt, std::nullopt, 1000), 1000);
}

class FormTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            notices.append({text, severity});
            return true;
        });
        window = std::make_unique<QWidget>();
        window->resize(700, 500);
    }
    void TearDown() override {
        window.reset();
        InfoUtils::setNoticePresenter({});
    }

    template <class T>
    FormTable<T>* makeTable(typename FormTable<T>::Config config) {
        auto* table = new FormTable<T>(std::move(config), window.get());
        table->resize(680, 400);
        window->show();
        processEventsFor(std::chrono::milliseconds(0));
        return table;
    }

    static QList<TableColumn> twoColumns() {
        return {{ColumnWidth::fixed(160), QStringLiteral("name"), QStringLiteral("名称")},
                {ColumnWidth::flexible(1), QStringLiteral("memo"), QStringLiteral("备注")}};
    }

    std::unique_ptr<QWidget> window;
    QList<std::pair<QString, AdaptiveSeverity>> notices;
};

TEST_F(FormTableTest, AddInsertsACopyRightAfterThePressedRowAndRowsKeepTheirInputs) {
    auto rows = std::make_shared<QList<std::shared_ptr<FormTableTestLine>>>();
    for (const char* n : {"甲", "乙", "丙"})
        rows->append(std::make_shared<FormTableTestLine>(FormTableTestLine{QString::fromUtf8(n)}));
    std::shared_ptr<FormTableTestLine> added;
    FormTable<FormTableTestLine>::Config config;
    config.columns = twoColumns();
    config.btnCtrl = BtnCtrl::both();
    config.rows = rows;
    config.rowBuilder = [](QWidget* parent, const std::shared_ptr<FormTableTestLine>& line, int) {
        auto* edit = new QLineEdit(line->name, parent);
        return QList<QWidget*>{new FormInputTd(edit, false, parent)};
    };
    config.afterAdd = [&added](const std::shared_ptr<FormTableTestLine>& line) { added = line; };
    auto* table = makeTable<FormTableTestLine>(config);
    ASSERT_EQ(table->rowWidgets().size(), 3);

    // The user typed into the last row; adding above it must not lose that.
    QLineEdit* typed = table->rowWidgets().at(2)->findChild<QLineEdit*>();
    typed->setText(QStringLiteral("已输入"));
    QTest::mouseClick(table->addLink(0), Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(0));

    ASSERT_EQ(rows->size(), 4) << "the form's own list changed";
    EXPECT_EQ(rows->at(1)->name, QStringLiteral("甲副本")) << "directly under the pressed row";
    ASSERT_TRUE(added);
    EXPECT_EQ(added.get(), rows->at(1).get()) << "afterAdd gets the new record, not the pressed one";
    ASSERT_EQ(table->rowWidgets().size(), 4);
    EXPECT_EQ(table->rowWidgets().at(3)->findChild<QLineEdit*>(), typed);
    EXPECT_EQ(typed->text(), QStringLiteral("已输入"));
    // The copy's row has its own links, and they act on the copy.
    QTest::mouseClick(table->deleteLink(1), Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_EQ(rows->size(), 3);
    EXPECT_EQ(rows->at(1)->name, QStringLiteral("乙"));
}

TEST_F(FormTableTest, TheLastRowStaysUnlessTheFormDecides) {
    auto rows = std::make_shared<QList<std::shared_ptr<FormTableTestLine>>>();
    rows->append(std::make_shared<FormTableTestLine>(FormTableTestLine{QStringLiteral("唯一")}));
    FormTable<FormTableTestLine>::Config config;
    config.columns = twoColumns();
    config.btnCtrl = BtnCtrl::deleteOnly();
    config.rows = rows;
    config.rowBuilder = [](QWidget* parent, const std::shared_ptr<FormTableTestLine>&, int) {
        return QList<QWidget*>{FormTextTd::text(QStringLiteral("x"), parent)};
    };
    auto* table = makeTable<FormTableTestLine>(config);
    EXPECT_EQ(table->addLink(0), nullptr) << "no 新增 link";
    QTest::mouseClick(table->deleteLink(0), Qt::LeftButton);
    EXPECT_EQ(rows->size(), 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().first, QStringLiteral("请勿删除最后一行"));
    EXPECT_EQ(notices.first().second, AdaptiveSeverity::warning);

    // With onRemove the form decides, and may remove the last row.
    QList<int> removed;
    config.onRemove = [&](const std::shared_ptr<FormTableTestLine>&, int index) {
        removed.append(index);
        rows->removeAt(index);
    };
    auto* decided = makeTable<FormTableTestLine>(config);
    QTest::mouseClick(decided->deleteLink(0), Qt::LeftButton);
    EXPECT_EQ(removed, QList<int>{0});
    EXPECT_TRUE(rows->isEmpty());
    decided->refresh();
    EXPECT_TRUE(decided->rowWidgets().isEmpty());
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(FormTableTest, RecordsThatCannotBeCopiedAreNotAddedAndShortRowsArePadded) {
    auto rows = std::make_shared<QList<std::shared_ptr<FormTableTestPlain>>>();
    rows->append(std::make_shared<FormTableTestPlain>(FormTableTestPlain{QStringLiteral("甲")}));
    FormTable<FormTableTestPlain>::Config config;
    config.columns = twoColumns();
    config.btnCtrl = BtnCtrl::both();
    config.rows = rows;
    config.rowBuilder = [](QWidget* parent, const std::shared_ptr<FormTableTestPlain>& r, int) {
        return QList<QWidget*>{FormTextTd::text(r->name, parent)};
    };
    auto* table = makeTable<FormTableTestPlain>(config);
    QTest::mouseClick(table->addLink(0), Qt::LeftButton);
    EXPECT_EQ(rows->size(), 1);
    EXPECT_EQ(table->rowWidgets().size(), 1);
    // One cell given for two columns: an empty read-only cell fills the second; links follow.
    const auto cells = table->rowWidgets().first()->findChildren<FormTextTd*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells.at(1)->findChild<QLabel*>()->text(), QString());

    // An empty list: the header alone, no links, nothing to press.
    table->setRows(std::make_shared<QList<std::shared_ptr<FormTableTestPlain>>>());
    EXPECT_TRUE(table->rowWidgets().isEmpty());
    EXPECT_EQ(table->addLink(0), nullptr);
    EXPECT_TRUE(table->headerRow()->isVisible());
}

TEST_F(FormTableTest, AWideTableScrollsSidewaysAndTheBodyStopsAtItsLimit) {
    auto rows = std::make_shared<QList<std::shared_ptr<FormTableTestLine>>>();
    for (int i = 0; i < 30; ++i)
        rows->append(std::make_shared<FormTableTestLine>(FormTableTestLine{QString::number(i)}));
    FormTable<FormTableTestLine>::Config config;
    config.columns = {{ColumnWidth::flexible(1), {}, QStringLiteral("甲")},
                      {ColumnWidth::flexible(1), {}, QStringLiteral("乙")},
                      {ColumnWidth::flexible(1), {}, QStringLiteral("丙")}};
    config.btnCtrl = BtnCtrl::both();
    config.rows = rows;
    config.options.fitWidth = false;
    config.options.maxHeight = 200;
    config.options.reservedHeight = 10;
    config.rowBuilder = [](QWidget* parent, const std::shared_ptr<FormTableTestLine>& r, int) {
        return QList<QWidget*>{FormTextTd::text(r->name, parent)};
    };
    auto* table = makeTable<FormTableTestLine>(config);
    table->resize(420, 400);
    processEventsFor(std::chrono::milliseconds(0));
    double sum = 0;
    for (double w : table->currentColumnWidths())
        sum += w;
    EXPECT_EQ(sum, 621);
    // Cells stand side by side in column order, the links last.
    QWidget* links = table->deleteLink(0)->parentWidget();
    EXPECT_EQ(links->geometry().left(), 621 - 96);
    EXPECT_EQ(links->parentWidget(), table->rowWidgets().first());
    EXPECT_GT(table->horizontalScroll()->horizontalScrollBar()->maximum(), 0)
        << "wider than the 400 available";
    EXPECT_EQ(table->bodyScroll()->height(), 200) << "maxHeight wins over reservedHeight";
    EXPECT_GT(table->bodyScroll()->verticalScrollBar()->maximum(), 0);
}

TEST(FormCells, ValidatorFlagsAndHeights) {
    struct Case {
        const char* name;
        std::optional<bool> childAnswer;  // none: the input does not tell
        bool argument;
        int labelBox;
        bool spacer;
        int cellHeight;
    };
    const Case cases[] = {
        {"plain input", std::nullopt, false, 34, true, 45},
        {"plain input told to validate", std::nullopt, true, 54, false, 65},
        {"input answering no beats the argument in a label, not in a cell", false, true, 34, true, 65},
        {"input answering yes", true, false, 54, false, 65},
    };
    for (const Case& c : cases) {
        auto makeChild = [&]() -> QWidget* {
            if (c.childAnswer)
                return new FormTableTestAware(*c.childAnswer);
            return new QLineEdit();
        };
        FormLabel::Config config;
        config.label = QStringLiteral("数量");
        config.hasValidator = c.argument;
        FormLabel label(config, makeChild());
        EXPECT_EQ(label.inputBox()->height(), c.labelBox) << c.name;
        EXPECT_EQ(!label.spacer()->isHidden(), c.spacer) << c.name;
        FormInputTd cell(makeChild(), c.argument);
        EXPECT_EQ(cell.height(), c.cellHeight) << c.name;
    }

    FormLabel::Config header;
    header.label = QStringLiteral("备注");
    header.isHeader = true;
    header.inputHeight = 80;
    FormLabel above(header, new QLineEdit());
    EXPECT_EQ(above.inputBox()->height(), 80);
    EXPECT_EQ(above.spacer(), nullptr) << "no spacer in header layout";
}

TEST(FormCells, LabelText) {
    EXPECT_EQ(form_label::labelHtml(QStringLiteral("名称"), false, false), QStringLiteral("名称："));
    EXPECT_EQ(form_label::labelHtml(QStringLiteral("a<b"), false, true),
              QStringLiteral("<span style=\"color:#F52B2B\">*</span>a&lt;b："));
    EXPECT_EQ(form_label::labelHtml(QStringLiteral("<b>自定义</b>"), true, false),
              QStringLiteral("<b>自定义</b>"));

    FormLabelRow row(QStringLiteral("编码"), QVariant(42));
    row.resize(400, 60);
    EXPECT_EQ(row.valueView()->text(), QStringLiteral("42"));
    EXPECT_EQ(row.labelView()->width(), 100);
    auto* custom = new QLabel(QStringLiteral("自定义"));
    FormLabelRow withWidget(QStringLiteral("编码"), QVariant(), custom, 120);
    EXPECT_EQ(withWidget.valueView(), nullptr);
    EXPECT_EQ(custom->parentWidget(), &withWidget);
    EXPECT_EQ(withWidget.labelView()->width(), 120);
}

class SaveButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppDio::Config config = AppDio::defaultConfig();
        config.baseUrl = server.baseUrl();
        config.errorNotice = [this](const QString& text) { errors << text; };
        dio = std::make_unique<AppDio>(std::move(config));
        AppDio::setInstanceForTesting(dio.get());
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            if (severity == AdaptiveSeverity::success)
                successes << text;
            return true;
        });
    }
    void TearDown() override {
        InfoUtils::setNoticePresenter({});
        AppDio::setInstanceForTesting(nullptr);
        dio.reset();
        processEventsFor(std::chrono::milliseconds(20));
    }

    SaveButton::Config config() {
        SaveButton::Config c;
        c.validate = [this] { return valid; };
        c.getData = [] {
            JsonObject o;
            o.insert(QStringLiteral("name"), JsonValue(QStringLiteral("齿轮")));
            return JsonValue(std::move(o));
        };
        c.url = QStringLiteral("basic/item/w/update.do");
        c.close = [this](const QVariant& result) { closes.append(result); };
        return c;
    }

    FakeMesServer server;
    std::unique_ptr<AppDio> dio;
    bool valid = true;
    QStringList errors;
    QStringList successes;
    QVariantList closes;
};

TEST_F(SaveButtonTest, InvalidFormsPostNothingAndSavedOnesClose) {
    server.route(QStringLiteral("basic/item/w/update.do"),
                 [](const RecordedRequest&) { return FakeReply::success({}, QStringLiteral("保存成功")); });
    SaveButton button(config());
    EXPECT_EQ(button.button()->text(), QStringLiteral("提交"));
    EXPECT_EQ(button.button()->width(), 100);

    valid = false;
    QTest::mouseClick(button.button(), Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/w/update.do")), 0);

    valid = true;
    QTest::mouseClick(button.button(), Qt::LeftButton);
    EXPECT_FALSE(button.button()->isEnabled()) << "busy while posting";
    ASSERT_TRUE(waitUntil([&] { return !closes.isEmpty(); }));
    const auto request = server.lastRequest(QStringLiteral("basic/item/w/update.do"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, QStringLiteral("POST"));
    EXPECT_EQ(request->body, QByteArray(R"({"name":"齿轮"})"));
    EXPECT_EQ(successes, QStringList{QStringLiteral("保存成功")});
    EXPECT_EQ(closes, QVariantList{QVariant(true)});
}

TEST_F(SaveButtonTest, AFailedSaveStaysOpenAndPressableAgain) {
    server.route(QStringLiteral("basic/item/w/update.do"),
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("名称重复")); });
    SaveButton button(config());
    QTest::mouseClick(button.button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button.button()->isEnabled(); }));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/w/update.do")), 1);
    EXPECT_TRUE(successes.isEmpty());
    EXPECT_TRUE(closes.isEmpty());
}
