#include "components/desktop/common/prop/customize_prop.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/select_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "core_state_fixture.h"
#include "model/basic/local/unit_vo.h"
#include "model/sys/abstract_customize_vo.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/value_notifier.h"
#include "test_wait.h"

#include "app/components/desktop/common/control_test_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

class PropTestRecord final : public BasicLocalVo {
public:
    JsonValue toJson() const override {
        return JsonValue(JsonObject{{QStringLiteral("id"), JsonValue(*id)}});
    }
};

BasicLocalVoPtr propTestRecord(const QString& id, const QString& name) {
    auto r = std::make_shared<PropTestRecord>();
    r->id = id;
    r->name = name;
    r->sts = QStringLiteral("Y");
    return r;
}

// Records the order in which values are stored.
class PropRecordingVo final : public AbstractCustomizeVoImpl {
public:
    QStringList writes;
    void setValue(const QString& key, const JsonValue& value) override {
        writes << key;
        AbstractCustomizeVoImpl::setValue(key, value);
    }
    void setDecimalValue(const QString& key, const std::optional<Decimal>& value) override {
        writes << key;
        AbstractCustomizeVoImpl::setValue(key, value ? JsonValue(value->toString()) : JsonValue());
    }
};

PropDefineVo propTestDefinition(const QString& prop, const QString& type,
                                std::optional<QString> parameter = {}) {
    PropDefineVo d;
    d.location = QStringLiteral("order_content");
    d.vname = prop.toUpper();
    d.prop = prop;
    d.propType = type;
    d.parameter = std::move(parameter);
    d.required = false;
    d.search = false;
    d.form = true;
    d.list = true;
    return d;
}

}  // namespace

// The weight and dictionary inputs read the app-wide state holder, here against the fixture
// server, which serves the dictionary "common_yon".
class CustomizePropTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        server.route(QStringLiteral("application/g/load_dictionary.ajax"), [](const RecordedRequest& r) {
            if (r.queryValue(QStringLiteral("dickey")) != u"common_yon")
                return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), false}}), 500);
            JsonObject data;
            for (const auto& [value, text] : {std::pair{"Y", "是"}, std::pair{"N", "否"}})
                data.insert(QString::fromLatin1(value),
                            JsonValue(JsonObject{{QStringLiteral("value"), QString::fromLatin1(value)},
                                                 {QStringLiteral("text"), QString::fromUtf8(text)}}));
            return FakeReply::json(JsonValue(data));
        });
        routeUser(signedInUser());
        start();
        customers = provider->local(QStringLiteral("customer"));
        ASSERT_TRUE(customers);
        customers->add(propTestRecord(QStringLiteral("C1"), QStringLiteral("华东客户")));
        customers->add(propTestRecord(QStringLiteral("C2"), QStringLiteral("华南客户")));
        auto kg = std::make_shared<UnitVo>();
        kg->id = QStringLiteral("KG");
        kg->name = QStringLiteral("千克");
        kg->unitType = QStringLiteral("W");
        kg->sts = QStringLiteral("Y");
        provider->unitBloc().add(kg);
        processEventsFor(std::chrono::milliseconds(0));
        context.local = [this](const QString& ns) -> LocalBLoC* {
            return ns == u"customer" ? customers : nullptr;
        };
        context.units = &provider->unitBloc();
        context.dictionary = [this](const QString& type) -> std::optional<DictionaryEntries> {
            if (type != u"common_yon")
                return std::nullopt;
            DictionaryEntries entries;
            for (const auto& [value, text] : {std::pair{"Y", "是"}, std::pair{"N", "否"}}) {
                DictionaryVo entry;
                entry.value = QString::fromLatin1(value);
                entry.text = QString::fromUtf8(text);
                entries.insert(QString::fromLatin1(value), entry);
            }
            ++dictionaryReads;
            return entries;
        };
        window = std::make_unique<QWidget>();
        window->resize(720, 400);
    }
    void TearDown() override {
        window.reset();
        // The dictionary loads the inputs started finish before the client goes.
        processEventsFor(std::chrono::milliseconds(150));
        CoreStateTest::TearDown();
    }

    LocalBLoC* customers = nullptr;
    CustomizePropContext context;
    int dictionaryReads = 0;
    std::unique_ptr<QWidget> window;
};

TEST(PropTypesTest, NamesAreExactAndCaseMatters) {
    for (PropType type : {PropType::number, PropType::decimal, PropType::weight, PropType::text,
                          PropType::localVo, PropType::dictionary})
        EXPECT_EQ(PropTypes::byName(PropTypes::name(type)), type);
    EXPECT_EQ(PropTypes::name(PropType::localVo), QStringLiteral("localVo"));
    EXPECT_FALSE(PropTypes::byName(QStringLiteral("Number")));
    EXPECT_FALSE(PropTypes::byName(QStringLiteral("date")));
}

TEST_F(CustomizePropTest, ColumnsAndCellsLineUp) {
    std::vector<PropDefineVo> defs{propTestDefinition(QStringLiteral("a"), QStringLiteral("text")),
                                   propTestDefinition(QStringLiteral("b"), QStringLiteral("number")),
                                   propTestDefinition(QStringLiteral("c"), QStringLiteral("bogus")),
                                   propTestDefinition(QStringLiteral("d"), QStringLiteral("decimal"))};
    defs[0].width = 200;
    defs[1].width = 200;
    defs[1].listWidth = 90;
    defs[3].list = false;
    defs[3].form = false;
    const QList<PropListColumn> columns = CustomizePropUtils::getDataColumns(defs);
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0].fixedWidth, 160.0) << "0.8 of the form width";
    EXPECT_EQ(columns[1].fixedWidth, 90.0);
    EXPECT_FALSE(columns[2].fixedWidth) << "neither width: no fixed width";
    EXPECT_EQ(columns[0].size, QStringLiteral("medium"));
    EXPECT_FALSE(columns[0].numeric);

    AbstractCustomizeVoImpl record;
    record.setValue(QStringLiteral("a"), JsonValue(QStringLiteral("加急")));
    const QList<QWidget*> cells = CustomizePropUtils::getDataCells(defs, record, context, window.get());
    ASSERT_EQ(cells.size(), 3) << "an unknown type keeps its column, shown empty";
    EXPECT_EQ(qobject_cast<QLabel*>(cells[0])->text(), QStringLiteral("加急"));
    EXPECT_EQ(qobject_cast<QLabel*>(cells[1])->text(), QStringLiteral("0"));
    EXPECT_EQ(qobject_cast<QLabel*>(cells[2])->text(), QString());

    const QList<PropFormTableColumn> formColumns = CustomizePropUtils::getFormTableColumns(defs);
    ASSERT_EQ(formColumns.size(), 3);
    EXPECT_EQ(formColumns[0].width, 200);
    EXPECT_EQ(formColumns[2].width, 150) << "no width: 150";
}

TEST_F(CustomizePropTest, ViewTextsByType) {
    AbstractCustomizeVoImpl r;
    r.setValue(QStringLiteral("num"), JsonValue(2.5));
    r.setDecimalValue(QStringLiteral("dec"), Decimal::parse(u"1.50"));
    r.setValue(QStringLiteral("cus"), JsonValue(QStringLiteral("C2")));
    r.setValue(QStringLiteral("yon"), JsonValue(QStringLiteral("N")));
    r.setDecimalValue(QStringLiteral("w"), Decimal::parse(u"12.5"));
    r.setValue(QStringLiteral("wu"), JsonValue(QStringLiteral("KG")));
    r.setValue(QStringLiteral("txt"), JsonValue(42));
    PropDefineVo weight = propTestDefinition(QStringLiteral("w"), QStringLiteral("weight"));
    weight.secProp = QStringLiteral("wu");
    struct Case {
        PropDefineVo definition;
        QString expected;
    } cases[] = {
        {propTestDefinition(QStringLiteral("num"), QStringLiteral("number")), QStringLiteral("2.5")},
        {propTestDefinition(QStringLiteral("none"), QStringLiteral("number")), QStringLiteral("0")},
        {propTestDefinition(QStringLiteral("dec"), QStringLiteral("decimal")), QStringLiteral("1.5")},
        {propTestDefinition(QStringLiteral("none"), QStringLiteral("decimal")), QString()},
        {propTestDefinition(QStringLiteral("cus"), QStringLiteral("localVo"), QStringLiteral("customer")),
         QStringLiteral("华南客户")},
        {propTestDefinition(QStringLiteral("cus"), QStringLiteral("localVo"), QStringLiteral("nowhere")),
         QString()},
        {propTestDefinition(QStringLiteral("yon"), QStringLiteral("dictionary"),
                            QStringLiteral("common_yon")),
         QStringLiteral("否")},
        {weight, QStringLiteral("12.5千克")},
        {propTestDefinition(QStringLiteral("none"), QStringLiteral("weight")), QString()},
        {propTestDefinition(QStringLiteral("txt"), QStringLiteral("text")), QString()},
    };
    for (const Case& c : cases) {
        const BasicPropBuilder* builder = CustomizePropFactory::builderOf(c.definition);
        ASSERT_TRUE(builder);
        EXPECT_EQ(builder->viewText(c.definition, r, context), c.expected)
            << c.definition.prop.toStdString() << " " << c.definition.propType.toStdString();
    }
}

TEST_F(CustomizePropTest, ListCellsAreTheSharedValueDisplays) {
    PropDefineVo weight = propTestDefinition(QStringLiteral("w"), QStringLiteral("weight"));
    weight.secProp = QStringLiteral("wu");
    const std::vector<PropDefineVo> defs{
        weight,
        propTestDefinition(QStringLiteral("cus"), QStringLiteral("localVo"), QStringLiteral("customer")),
        propTestDefinition(QStringLiteral("yon"), QStringLiteral("dictionary"), QStringLiteral("common_yon")),
        propTestDefinition(QStringLiteral("cus"), QStringLiteral("localVo"), QStringLiteral("nowhere"))};
    AbstractCustomizeVoImpl r;
    r.setDecimalValue(QStringLiteral("w"), Decimal::parse(u"12.5"));
    r.setValue(QStringLiteral("wu"), JsonValue(QStringLiteral("KG")));
    r.setValue(QStringLiteral("cus"), JsonValue(QStringLiteral("C2")));
    r.setValue(QStringLiteral("yon"), JsonValue(QStringLiteral("N")));
    const QList<QWidget*> cells = CustomizePropUtils::getDataCells(defs, r, context, window.get());
    ASSERT_EQ(cells.size(), 4);
    auto* amount = qobject_cast<ShowItemNumber*>(cells[0]);
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->shownText(), QStringLiteral("12.5千克")) << "the amount with its unit's name";
    auto* customer = qobject_cast<ShowBasic*>(cells[1]);
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->shownText(), QStringLiteral("华南客户"));
    auto* yon = qobject_cast<ShowDic*>(cells[2]);
    ASSERT_TRUE(yon);
    EXPECT_TRUE(waitUntil([&] { return yon->text().contains(QStringLiteral("否")); }))
        << yon->text().toStdString();
    auto* missing = qobject_cast<QLabel*>(cells[3]);
    ASSERT_TRUE(missing) << "a dictionary that does not exist shows empty";
    EXPECT_EQ(missing->text(), QString());

    // No amount: an empty cell, whatever the unit.
    r.setDecimalValue(QStringLiteral("w"), std::nullopt);
    const QList<QWidget*> empty = CustomizePropUtils::getDataCells({weight}, r, context, window.get());
    ASSERT_EQ(empty.size(), 1);
    ASSERT_TRUE(qobject_cast<QLabel*>(empty[0]));
    EXPECT_EQ(qobject_cast<QLabel*>(empty[0])->text(), QString());
}

TEST_F(CustomizePropTest, ItemValuesCopyIntoTheOrder) {
    PropDefineVo d = propTestDefinition(QStringLiteral("material"), QStringLiteral("text"));
    d.valueProp = QStringLiteral("memo");
    d.secProp = QStringLiteral("materialNo");
    d.secValueProp = QStringLiteral("code");
    PropDefineVo listOnly = propTestDefinition(QStringLiteral("other"), QStringLiteral("text"));
    listOnly.valueProp = QStringLiteral("memo");
    listOnly.form = false;
    const std::vector<PropDefineVo> defs{d, listOnly};
    AbstractCustomizeVoImpl order;

    JsonObject item{{QStringLiteral("memo"), JsonValue(QStringLiteral("顶层"))},
                    {QStringLiteral("customizeProps"),
                     JsonValue(JsonObject{{QStringLiteral("memo"), JsonValue(QStringLiteral("属性"))},
                                          {QStringLiteral("code"), JsonValue(QStringLiteral("M-1"))}})}};
    CustomizePropUtils::notifyPropsValue(defs, order, item);
    EXPECT_EQ(order.getValue(QStringLiteral("material")), JsonValue(QStringLiteral("顶层")))
        << "the top level wins";
    EXPECT_EQ(order.getValue(QStringLiteral("materialNo")), JsonValue(QStringLiteral("M-1")));
    EXPECT_TRUE(order.getValue(QStringLiteral("other")).isNull()) << "only form properties copy";

    // Another item without the keys keeps what was copied; a null at the top level hides
    // the property map's value and copies nothing.
    const JsonObject bare{
        {QStringLiteral("memo"), JsonValue()},
        {QStringLiteral("customizeProps"),
         JsonValue(JsonObject{{QStringLiteral("memo"), JsonValue(QStringLiteral("属性"))}})}};
    CustomizePropUtils::notifyPropsValue(defs, order, bare);
    EXPECT_EQ(order.getValue(QStringLiteral("material")), JsonValue(QStringLiteral("顶层")));
    EXPECT_EQ(order.getValue(QStringLiteral("materialNo")), JsonValue(QStringLiteral("M-1")));
}

TEST_F(CustomizePropTest, FormRowsPairPropertiesAndInputsWriteIntoTheRecord) {
    std::vector<PropDefineVo> defs;
    for (const char* type : {"text", "decimal", "localVo", "dictionary", "number"})
        defs.push_back(propTestDefinition(QString::fromLatin1(type), QString::fromLatin1(type)));
    defs[0].required = true;
    defs[2].parameter = QStringLiteral("customer");
    defs[3].parameter = QStringLiteral("common_yon");
    auto record = std::make_shared<AbstractCustomizeVoImpl>();
    record->setValue(QStringLiteral("localVo"), JsonValue(QStringLiteral("C1")));
    record->setValue(QStringLiteral("dictionary"), JsonValue(QStringLiteral("Y")));
    record->setDecimalValue(QStringLiteral("decimal"), Decimal::parse(u"3.25"));
    auto* column = new QVBoxLayout(window.get());
    const QList<QWidget*> rows = CustomizePropUtils::getFormLabelRows(defs, record, context, window.get());
    ASSERT_EQ(rows.size(), 3) << "five properties, two a row";
    for (QWidget* row : rows)
        column->addWidget(row);
    column->addStretch(1);
    EXPECT_EQ(rows[2]->findChildren<FormLabel*>().size(), 1);
    const QList<FormLabel*> labels = rows[0]->findChildren<FormLabel*>();
    ASSERT_EQ(labels.size(), 2);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(labels[0]->labelView()->width(), 100);
    EXPECT_TRUE(labels[0]->labelView()->text().contains(QStringLiteral("TEXT：")));
    EXPECT_TRUE(labels[0]->labelView()->text().contains(QStringLiteral("*"))) << "required is marked";
    EXPECT_FALSE(labels[1]->labelView()->text().contains(QStringLiteral("*")));
    EXPECT_TRUE(labels[0]->validatorShown()) << "the required text keeps a line for its message";
    EXPECT_FALSE(labels[1]->validatorShown());
    // The pickers preselect the stored values once their lists are there.
    auto* local = rows[1]->findChild<SelectLocal*>();
    auto* dictionary = rows[1]->findChild<DictionaryComboBox*>();
    ASSERT_TRUE(local && dictionary);
    ASSERT_TRUE(local->selected());
    EXPECT_EQ(local->selected()->id, QStringLiteral("C1"));
    ASSERT_TRUE(waitUntil([&] { return dictionary->comboBox()->comboBox()->currentText() == u"是"; }));
    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/controls_gallery");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/customize_prop_form.png")));

    auto* text = rows[0]->findChild<TextInput*>();
    ASSERT_TRUE(text);
    typeText(text->findChild<QLineEdit*>(), QStringLiteral("蓝色"));
    EXPECT_EQ(record->getValue(QStringLiteral("text")), JsonValue(QStringLiteral("蓝色")));

    auto* decimal = rows[0]->findChild<DecimalBox*>();
    ASSERT_TRUE(decimal);
    decimal->findChild<QLineEdit*>()->clear();
    typeText(decimal->findChild<QLineEdit*>(), QStringLiteral("7"));
    EXPECT_EQ(record->getValue(QStringLiteral("decimal")), JsonValue(QStringLiteral("7")));

    // Clearing the pickers and the decimal removes their keys.
    auto* clearLocal = local->findChild<QWidget*>(QStringLiteral("selectLocalClear"));
    ASSERT_TRUE(clearLocal);
    QTest::mouseClick(clearLocal, Qt::LeftButton);
    ASSERT_TRUE(dictionary->comboBox()->clearButton());
    QTest::mouseClick(dictionary->comboBox()->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(record->customizeProps->contains(QStringLiteral("localVo")));
    EXPECT_FALSE(record->customizeProps->contains(QStringLiteral("dictionary")));
    decimal->findChild<QLineEdit*>()->setFocus();
    decimal->findChild<QLineEdit*>()->selectAll();
    QTest::keyClick(decimal->findChild<QLineEdit*>(), Qt::Key_Backspace);
    EXPECT_FALSE(record->customizeProps->contains(QStringLiteral("decimal")));

    // The builder variant gets the pair (the last without partner).
    QList<std::pair<QString, bool>> pairs;
    CustomizePropUtils::getFormLabelRows(
        defs, record, context, window.get(),
        [&](const PropDefineVo& first, QWidget* firstInput, const PropDefineVo* second, QWidget* secondInput,
            QWidget* parent) -> QWidget* {
            pairs.append({first.prop, second != nullptr});
            EXPECT_TRUE(firstInput);
            EXPECT_EQ(second == nullptr, secondInput == nullptr);
            return new QWidget(parent);
        });
    EXPECT_EQ(pairs, (QList<std::pair<QString, bool>>{{"text", true}, {"localVo", true}, {"number", false}}));
}

TEST_F(CustomizePropTest, WeightStoresAmountThenUnitAndCopiedValuesReappear) {
    PropDefineVo weight = propTestDefinition(QStringLiteral("w"), QStringLiteral("weight"));
    weight.secProp = QStringLiteral("wu");
    weight.valueProp = QStringLiteral("singleWeight");
    auto record = std::make_shared<PropRecordingVo>();
    ValueNotifier<int> item(0);
    const QList<QWidget*> cells =
        CustomizePropUtils::getFormTableContent({weight}, record, &item, context, window.get());
    ASSERT_EQ(cells.size(), 1);
    auto* input = cells[0]->findChild<InputUnitNumber2*>();
    ASSERT_TRUE(input);
    processEventsFor(std::chrono::milliseconds(0));
    record->writes.clear();
    typeText(input->numberBox()->findChild<QLineEdit*>(), QStringLiteral("5"));
    ASSERT_GE(record->writes.size(), 2);
    EXPECT_EQ(record->writes.mid(record->writes.size() - 2), (QStringList{"w", "wu"}))
        << "the amount first, then its unit";
    EXPECT_EQ(record->getValue(QStringLiteral("wu")), JsonValue(QStringLiteral("KG")))
        << "no stored unit: the default weight unit";
    EXPECT_EQ(record->getValue(QStringLiteral("w")), JsonValue(QStringLiteral("5")));

    // A newly chosen item's value is copied and the input is rebuilt from the record.
    CustomizePropUtils::notifyPropsValue(
        {weight}, *record, JsonObject{{QStringLiteral("singleWeight"), JsonValue(QStringLiteral("8.5"))}});
    item.setValue(1);
    auto* rebuilt = cells[0]->findChild<InputUnitNumber2*>();
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->numberBox()->findChild<QLineEdit*>()->text(), QStringLiteral("8.5"));
}

TEST_F(CustomizePropTest, RequiredInputsValidate) {
    PropDefineVo weight = propTestDefinition(QStringLiteral("w"), QStringLiteral("weight"));
    weight.secProp = QStringLiteral("wu");
    PropDefineVo local =
        propTestDefinition(QStringLiteral("cus"), QStringLiteral("localVo"), QStringLiteral("customer"));
    PropDefineVo optional = local;
    optional.prop = QStringLiteral("cus2");
    weight.required = true;
    local.required = true;
    auto record = std::make_shared<AbstractCustomizeVoImpl>();
    const QList<QWidget*> cells = CustomizePropUtils::getFormTableContent({weight, local, optional}, record,
                                                                          nullptr, context, window.get());
    ASSERT_EQ(cells.size(), 3);

    auto* amount = qobject_cast<InputUnitNumber2*>(cells[0]);
    ASSERT_TRUE(amount && amount->formBox()) << "a required weight is a validated form field";
    EXPECT_FALSE(amount->formBox()->validate());
    EXPECT_EQ(amount->formBox()->errorText(), QStringLiteral("此字段为必填项"));

    for (int i : {1, 2}) {
        auto* picker = qobject_cast<SelectLocal*>(cells[i]);
        ASSERT_TRUE(picker);
        // What the user types and takes back again is checked.
        QTest::keyClick(picker->selectBox()->lineEdit(), Qt::Key_X);
        QTest::keyClick(picker->selectBox()->lineEdit(), Qt::Key_Backspace);
        EXPECT_EQ(picker->selectBox()->errorText(), i == 1 ? QStringLiteral("此字段为必填项") : QString())
            << "picker " << i;
    }
}
