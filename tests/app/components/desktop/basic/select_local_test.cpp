#include "components/desktop/basic/select_local.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "model/basic/null_basic_local_vo.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QLabel>
#include <QPromise>

class SelectLocalTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        for (const auto& [id, name] :
             std::initializer_list<std::pair<const char*, const char*>>{{"1", "钢板 Q235"},
                                                                        {"2", "钢板 Q345"},
                                                                        {"3", "铝板 6061"},
                                                                        {"4", "铜管"},
                                                                        {"5", "Steel Bar"}})
            dictionary.add(pickerRecord(id, QString::fromUtf8(name)));
        dictionary.add(pickerRecord("9", QStringLiteral("停用板"), QStringLiteral("N")));
        processEventsFor(std::chrono::milliseconds(0));
    }

    SelectLocalConfig single() {
        SelectLocalConfig c;
        c.localBLoC = &dictionary;
        c.onChanged = [this](const BasicLocalVoPtr& r) {
            reports.append(r ? r->vname() : QStringLiteral("<none>"));
        };
        return c;
    }
    SelectLocalConfig multi() {
        SelectLocalConfig c;
        c.localBLoC = &dictionary;
        c.onMultiChanged = [this](const QList<BasicLocalVoPtr>& list) {
            QStringList names;
            for (const auto& r : list)
                names.append(r->vname());
            reports.append(names.join(QLatin1Char('|')));
        };
        return c;
    }
    SelectLocal* make(SelectLocalConfig c) {
        picker = new SelectLocal(std::move(c), clock, window.get());
        place(picker);
        return picker;
    }
    SelectBox* box() { return picker->selectBox(); }
    void type(const QString& text) { typeText(box()->lineEdit(), text); }

    LocalBLoC dictionary;
    SelectLocal* picker = nullptr;
    QStringList reports;
};

TEST(SelectLocalFilter, WordsOfTheTextMustAllBeInTheNameInAnyCase) {
    const QList<BasicLocalVoPtr> records{pickerRecord("1", "Steel Plate A"), pickerRecord("2", "steel bar"),
                                         pickerRecord("3", "Plate steel"), pickerRecord("4", "Copper")};
    struct Case {
        const char* text;
        QStringList ids;
    };
    for (const Case& c : {Case{"   ", {"1", "2", "3", "4"}}, Case{"  STEEL   plate ", {"1", "3"}},
                          Case{"bar", {"2"}}, Case{"steel x", {}}}) {
        QStringList ids;
        for (const auto& r : select_local::filterByWords(QString::fromUtf8(c.text), records))
            ids.append(*r->id);
        EXPECT_EQ(ids, c.ids) << c.text;
    }
}

TEST(SelectLocalFilter, CreateAndEditRowsFollowTheTextAndTheChoice) {
    const BasicLocalVoPtr chosen = pickerRecord("1", "钢板");
    struct Case {
        QString text;
        BasicLocalVoPtr chosen;
        bool multiple;
        bool create;
        bool edit;
    };
    for (const Case& c : {Case{"", nullptr, false, false, false}, Case{"钢", nullptr, false, true, false},
                          Case{"钢板", chosen, false, false, true}, Case{"钢板2", chosen, false, true, false},
                          Case{"钢板", chosen, true, true, false}}) {
        const auto rows = select_local::actionRows(true, true, c.text, c.chosen, c.multiple);
        EXPECT_EQ(rows.create, c.create) << c.text.toStdString();
        EXPECT_EQ(rows.edit, c.edit) << c.text.toStdString();
    }
}

TEST_F(SelectLocalTest, ListsEnabledRecordsByNameCappedAtFortyThenTheActionRows) {
    for (int i = 10; i < 65; ++i)
        dictionary.add(pickerRecord(QString::number(i), QStringLiteral("零件%1").arg(i)));
    SelectLocalConfig c = single();
    c.onMore = [] {};
    make(c);
    open(box());
    const QStringList labels = shownLabels(box());
    ASSERT_EQ(labels.size(), 41);
    EXPECT_EQ(labels.first(), QStringLiteral("Steel Bar"));
    EXPECT_FALSE(labels.contains(QStringLiteral("停用板")));
    EXPECT_EQ(labels.last(), QStringLiteral("查看更多"));
}

TEST_F(SelectLocalTest, OpeningOnTheChosenNameListsEverythingThenTypingFilters) {
    SelectLocalConfig c = single();
    c.value = QStringLiteral("1");
    make(c);
    EXPECT_EQ(picker->text(), QStringLiteral("钢板 Q235"));
    open(box());
    EXPECT_EQ(shownLabels(box()).size(), 5);
    box()->lineEdit()->selectAll();
    type(QStringLiteral("q235"));
    EXPECT_EQ(shownLabels(box()), QStringList{QStringLiteral("钢板 Q235")});
}

TEST_F(SelectLocalTest, ClosingTheListRestoresTheChosenNameOrClearsTypedText) {
    SelectLocalConfig c = single();
    c.value = QStringLiteral("3");
    make(c);
    open(box());
    type(QStringLiteral("钢"));
    closeList();
    EXPECT_EQ(picker->text(), QStringLiteral("铝板 6061"));
    EXPECT_TRUE(reports.isEmpty());

    auto* second = new SelectLocal(single(), clock, window.get());
    window->layout()->addWidget(second);
    open(second->selectBox());
    typeText(second->selectBox()->lineEdit(), QStringLiteral("钢"));
    closeList();
    EXPECT_EQ(second->text(), QString());
}

TEST_F(SelectLocalTest, PickReportsTheRecordAndClearReportsNone) {
    make(single());
    open(box());
    box()->clickRow(2);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(picker->text(), QStringLiteral("钢板 Q345"));
    auto* clear = picker->findChild<QWidget*>(QStringLiteral("selectLocalClear"));
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(reports, (QStringList{"钢板 Q345", "<none>"}));
    EXPECT_EQ(picker->text(), QString());
}

TEST_F(SelectLocalTest, MissingIdSelectsNothingInSingleAndShowsAnAbnormalTagInMultiple) {
    SelectLocalConfig c = single();
    c.value = QStringLiteral("404");
    c.notifyInitial = true;
    make(c);
    EXPECT_EQ(reports, QStringList{"<none>"});
    EXPECT_EQ(picker->text(), QString());

    reports.clear();
    SelectLocalConfig m = multi();
    m.values = QStringList{"1", "404"};
    auto* many = new SelectLocal(m, clock, window.get());
    window->layout()->addWidget(many);
    ASSERT_EQ(many->selectedList().size(), 2);
    EXPECT_EQ(many->selectedList()[1]->vname(), QStringLiteral("#异常#"));
    EXPECT_EQ(many->selectedList()[1]->id, QStringLiteral("404"));
}

TEST_F(SelectLocalTest, MultiplePickTogglesAndReportsTheWholeList) {
    make(multi());
    ASSERT_TRUE(picker->multiple());
    open(box());
    box()->clickRow(1);
    box()->clickRow(2);
    box()->clickRow(1);
    EXPECT_EQ(reports, (QStringList{"钢板 Q235", "钢板 Q235|钢板 Q345", "钢板 Q345"}));
}

TEST_F(SelectLocalTest, TheModeIsFixedAtCreation) {
    make(multi());
    SelectLocalConfig c = single();
    c.value = QStringLiteral("1");
    picker->setConfig(c);
    EXPECT_TRUE(picker->multiple());
}

TEST_F(SelectLocalTest, AVoTestThatStartsRejectingTheChoiceReportsNoneOnceAfterTheFrame) {
    SelectLocalConfig c = single();
    c.value = QStringLiteral("2");
    make(c);
    SelectLocalConfig rejecting = c;
    rejecting.voTest = [](const BasicLocalVo& r) { return r.id != QStringLiteral("2"); };
    picker->setConfig(rejecting);
    EXPECT_TRUE(reports.isEmpty());
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(reports, QStringList{"<none>"});
    EXPECT_EQ(picker->text(), QString());
    rejecting.value.reset();
    picker->setConfig(rejecting);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(reports.size(), 1) << "the owner took the none over";
}

TEST_F(SelectLocalTest, FreeTextModeDropsTheChoiceWhenTypingAwayAndSubmitsOnce) {
    QStringList submits;
    SelectLocalConfig c = single();
    c.value = QStringLiteral("4");
    c.onTextSubmit = [&](const QString& t) { submits.append(t); };
    make(c);
    open(box());
    type(QStringLiteral("x"));
    EXPECT_EQ(picker->selected(), nullptr);
    EXPECT_TRUE(reports.isEmpty()) << "free text drops the choice silently";
    closeList();
    EXPECT_EQ(submits, QStringList{"铜管x"});
    open(box());
    closeList();
    EXPECT_EQ(submits, QStringList{"铜管x"}) << "the same text is submitted once";
}

TEST_F(SelectLocalTest, CreateRowSelectsTheCreatedRecordUnlessTheValueChangedMeanwhile) {
    QPromise<BasicLocalVoPtr> pending;
    pending.start();
    SelectLocalConfig c = single();
    c.onCreate = [&](QString typed) -> QCoro::Task<BasicLocalVoPtr> {
        BasicLocalVoPtr r = co_await pending.future();
        if (r)
            r->name = typed;
        co_return r;
    };
    make(c);
    open(box());
    type(QStringLiteral("新板"));
    QStringList labels = shownLabels(box());
    ASSERT_EQ(labels.last(), QStringLiteral("创建"));
    box()->clickRow(int(labels.size()) - 1);
    pending.addResult(pickerRecord("77", QString()));
    pending.finish();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(reports, QStringList{"新板"});
    EXPECT_EQ(picker->selected()->id, QStringLiteral("77"));

    // A second create whose dialog returns after the owner moved the value is dropped.
    QPromise<BasicLocalVoPtr> late;
    late.start();
    c.onCreate = [&](QString) -> QCoro::Task<BasicLocalVoPtr> { co_return co_await late.future(); };
    c.value = QStringLiteral("77");
    c.valueVo = picker->selected();
    picker->setConfig(c);
    open(box());
    box()->lineEdit()->selectAll();
    type(QStringLiteral("另一板"));
    labels = shownLabels(box());
    ASSERT_EQ(labels.last(), QStringLiteral("创建"));
    box()->clickRow(int(labels.size()) - 1);
    SelectLocalConfig moved = c;
    moved.value = QStringLiteral("1");
    moved.valueVo = nullptr;
    picker->setConfig(moved);
    late.addResult(pickerRecord("78", QStringLiteral("另一板")));
    late.finish();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(reports, QStringList{"新板"});
    EXPECT_EQ(picker->selected()->id, QStringLiteral("1"));
}

TEST_F(SelectLocalTest, EditRowReplacesTheCreateRowWhenTheFieldShowsTheChoice) {
    SelectLocalConfig c = single();
    c.value = QStringLiteral("4");
    c.onCreate = [](QString) -> QCoro::Task<BasicLocalVoPtr> { co_return BasicLocalVoPtr(); };
    c.onEdit = [](BasicLocalVoPtr r) -> QCoro::Task<BasicLocalVoPtr> { co_return r; };
    make(c);
    open(box());
    QStringList labels = shownLabels(box());
    EXPECT_EQ(labels.last(), QStringLiteral("修改"));
    EXPECT_FALSE(labels.contains(QStringLiteral("创建")));
}
