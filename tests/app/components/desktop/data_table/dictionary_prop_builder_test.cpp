#include "components/desktop/data_table/dictionary_prop_builder.h"

#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "model/sys/abstract_customize_vo.h"
#include "model/sys/prop_define_vo.h"
#include "state/dictionary_bloc.h"

#include <gtest/gtest.h>
#include <QLabel>

TEST(DictionaryPropBuilderTest, ViewsPicksClearsAndNonTextValues) {
    DictionaryBLoC dictionaries;
    DictionaryEntries entries;
    for (const auto& [code, text] : {std::pair{"1", "一级"}, std::pair{"A", "甲"}}) {
        DictionaryVo e;
        e.value = QString::fromUtf8(code);
        e.text = QString::fromUtf8(text);
        entries.insert(e.value, e);
    }
    dictionaries.update(QStringLiteral("grade"), entries);
    PropDefineVo definition;
    definition.prop = QStringLiteral("grade");
    definition.parameter = QStringLiteral("grade");
    DictionaryPropBuilder builder(dictionaries);

    AbstractCustomizeVoImpl record;
    std::unique_ptr<QWidget> view(builder.toView(definition, record, nullptr));
    EXPECT_TRUE(static_cast<QLabel*>(view.get())->text().isEmpty());
    std::unique_ptr<QWidget> form(builder.toFormWidget(definition, record, nullptr));
    auto* box = static_cast<VMComboBox*>(form.get());
    box->comboBox()->setCurrentIndex(1);
    Q_EMIT box->comboBox()->activated(1);
    EXPECT_EQ(record.getValue(QStringLiteral("grade")).toString(), QStringLiteral("A"));
    std::unique_ptr<QWidget> shown(builder.toView(definition, record, nullptr));
    EXPECT_EQ(static_cast<QLabel*>(shown.get())->text(), QStringLiteral("甲"));

    // Clearing removes the property rather than storing an empty text.
    box->clearButton()->click();
    EXPECT_FALSE(record.customizeProps && record.customizeProps->contains(u"grade"));

    // A number stored where a code belongs is shown by its text, not a failure.
    record.setValue(QStringLiteral("grade"), JsonValue(1));
    std::unique_ptr<QWidget> number(builder.toView(definition, record, nullptr));
    EXPECT_EQ(static_cast<QLabel*>(number.get())->text(), QStringLiteral("一级"));
}
