#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/mobile_form_field_style.h"
#include "mobile_form_test_support.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

class TextInputMobileTest : public MobileFormTest {
protected:
    TextInputMobile* makeInput(TextInputMobileConfig config, bool withCallback = true) {
        if (withCallback)
            config.onChanged = [this](const QString& text) { changes.append(text); };
        layout = new QVBoxLayout(window.get());
        auto* input = new TextInputMobile(std::move(config));
        layout->addWidget(new FormLabelMobile(QStringLiteral("备注"), input, false, true));
        other = new QLineEdit;
        layout->addWidget(other);
        layout->addStretch(1);
        showWindow();
        return input;
    }
    QVBoxLayout* layout = nullptr;
    QLineEdit* other = nullptr;
    QStringList changes;
};

TEST_F(TextInputMobileTest, FormFieldModeRequiresTextAndTheCrossClears) {
    TextInputMobileConfig config;
    config.asFormField = true;
    config.hintText = QStringLiteral("请输入备注");
    config.text = QStringLiteral("加急");
    TextInputMobile* input = makeInput(config);
    EXPECT_EQ(input->lineEdit()->placeholderText(), QStringLiteral("请输入备注"));
    other->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_FALSE(input->clearButton()->isVisible()) << "the cross shows only while focused";
    input->lineEdit()->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(input->clearButton()->isVisible());
    QTest::mouseClick(input->clearButton(), Qt::LeftButton);
    EXPECT_EQ(changes, QStringList{QString()});
    EXPECT_EQ(input->errorText(), QStringLiteral("此字段为必填项"));
    screenshot(QStringLiteral("text_input_mobile_required"));
    QTest::keyClicks(input->lineEdit(), QStringLiteral(" "));
    EXPECT_TRUE(input->errorText().isEmpty()) << "blanks are text";
    EXPECT_TRUE(input->validate());
}

TEST_F(TextInputMobileTest, OwnerTextNeverOverwritesTyping) {
    TextInputMobileConfig config;
    config.text = QStringLiteral("旧");
    TextInputMobile* input = makeInput(config);
    input->lineEdit()->setFocus();
    QTest::keyClicks(input->lineEdit(), QStringLiteral("ab"));
    TextInputMobileConfig older = config;
    older.onChanged = [this](const QString& text) { changes.append(text); };
    input->setConfig(older);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(input->lineEdit()->text(), QStringLiteral("旧ab")) << "the user is in the field";
    other->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    input->setConfig(older);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(input->lineEdit()->text(), QStringLiteral("旧"));
    EXPECT_TRUE(input->validate()) << "a plain input never refuses";
}

TEST_F(TextInputMobileTest, CrossWithoutCallbackOnlyEmpties) {
    TextInputMobileConfig config;
    config.text = QStringLiteral("x");
    TextInputMobile* input = makeInput(config, false);
    input->lineEdit()->setFocus();
    processEventsFor(std::chrono::milliseconds(0));
    QTest::mouseClick(input->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(input->lineEdit()->text().isEmpty());
    EXPECT_TRUE(changes.isEmpty());
}

namespace {

class ValidatedStub : public QWidget, public HasValidatorAware {
public:
    explicit ValidatedStub(bool validates) : _validates(validates) {}
    bool hasValidator() const override { return _validates; }

private:
    bool _validates;
};

}  // namespace

TEST(FormLabelMobileTest, MarkFollowsRequiredElseTheInputsValidator) {
    struct Case {
        std::optional<bool> required;
        int child;  // 0 plain widget, 1 validating input, 2 input without validator
        bool mark;
    };
    const Case cases[] = {
        {true, 0, true},          {false, 1, false},        {std::nullopt, 1, true},
        {std::nullopt, 2, false}, {std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        QWidget* child = c.child == 0 ? new QWidget : new ValidatedStub(c.child == 1);
        FormLabelMobile label(QStringLiteral("批次"), child, false, c.required);
        EXPECT_EQ(label.requiredMark(), c.mark);
        EXPECT_EQ(label.title()->textView()->text().contains(QStringLiteral(" *")), c.mark);
    }
    EXPECT_EQ(FormLabelTitlMobile::html(QStringLiteral("a<b"), false),
              QStringLiteral("<span style=\"font-size:12px; color:#7F8C8D;\">a&lt;b</span>"));
    EXPECT_EQ(MobileFormFieldStyle::contentPadding(), QMargins(10, 10, 10, 10));
    EXPECT_EQ(MobileFormFieldStyle::dropdownPadding(), QMargins(10, 9, 10, 8));
}
