// The region dialog: colour texts, coordinate bounds, and the working copy it returns.
#include "pages/desktop/machine_status/views/desktop_machine_region_dialog.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

TEST(MachineRegionDialogLogicTest, ColourTexts) {
    const std::pair<std::optional<QString>, QString> normalized[] = {
        {std::nullopt, u"#347DE4"_qs},    {u"   "_qs, u"#347DE4"_qs},      {u"347de4"_qs, u"#347DE4"_qs},
        {u" #7c3aed "_qs, u"#7C3AED"_qs}, {u"#12345"_qs, u"#347DE4"_qs},   {u"red"_qs, u"#347DE4"_qs},
        {u"#1234567"_qs, u"#347DE4"_qs},  {u"##123456"_qs, u"#347DE4"_qs}, {u"#ABCDEF"_qs, u"#ABCDEF"_qs},
    };
    for (const auto& [text, expected] : normalized)
        EXPECT_EQ(DesktopMachineRegionDialog::normalizeColorHex(text), expected)
            << text.value_or(u"null"_qs).toStdString();
    const std::pair<QString, QString> colours[] = {
        {u"#2EB49B"_qs, u"#2eb49b"_qs}, {u"e84d37"_qs, u"#e84d37"_qs}, {u"#12345"_qs, u"#347de4"_qs},
        {u"#GGGGGG"_qs, u"#347de4"_qs}, {QString(), u"#347de4"_qs},
    };
    for (const auto& [text, name] : colours)
        EXPECT_EQ(DesktopMachineRegionDialog::colorFromHex(text).name(), name) << text.toStdString();
}

TEST(MachineRegionDialogLogicTest, CoordinateBounds) {
    using F = DesktopMachineRegionDialog::Field;
    struct Case {
        F field;
        double typed;
        double committed;
    };
    const Case cases[] = {
        {F::width, 50, 160}, {F::width, 2500, 2000}, {F::height, 10, 100}, {F::height, 1300, 1200},
        {F::x, 5000, 2000},  {F::x, -5, 0},          {F::y, 1500, 1200},   {F::y, 300, 300},
    };
    for (const Case& k : cases)
        EXPECT_EQ(DesktopMachineRegionDialog::clampField(k.field, k.typed, 2000, 1200), k.committed);
    EXPECT_EQ(DesktopMachineRegionDialog::defaultOf(F::width), 420);
    EXPECT_EQ(DesktopMachineRegionDialog::defaultOf(F::height), 260);
    EXPECT_EQ(DesktopMachineRegionDialog::defaultOf(F::x), 80);
}

namespace {

class MachineRegionDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<DesktopMachineRegionDialog> open(std::optional<MachineAreaRegionVo> region) {
        auto dialog = std::make_unique<DesktopMachineRegionDialog>(std::move(region), 2000, 1200);
        dialog->complete = [this](const QVariant& v) { completed.append(v); };
        dialog->resize(470, 460);
        dialog->show();
        return dialog;
    }
    static void type(QDoubleSpinBox* box, const QString& text) {
        box->findChild<QLineEdit*>()->setText(text);
        box->interpretText();
        Q_EMIT box->editingFinished();
    }
    QList<QVariant> completed;
};

}  // namespace

TEST_F(MachineRegionDialogTest, AddingAndSavingAtOnceGivesTheNewRegion) {
    auto dialog = open(std::nullopt);
    dialog->findChild<QPushButton*>(u"machine-region-save"_qs)->click();
    ASSERT_EQ(completed.size(), 1);
    const auto region = completed[0].value<MachineAreaRegionVo>();
    EXPECT_FALSE(region.id);
    EXPECT_EQ(region.name, u"新区域"_qs);
    EXPECT_EQ(region.layoutX, 80);
    EXPECT_EQ(region.layoutY, 80);
    EXPECT_EQ(region.layoutWidth, 420);
    EXPECT_EQ(region.layoutHeight, 260);
    EXPECT_EQ(region.colorHex, u"#347DE4"_qs);
}

TEST_F(MachineRegionDialogTest, EditingWorksOnACopyClampsOnCommitAndNeedsAName) {
    MachineAreaRegionVo board;
    board.id = u"r1"_qs;
    board.name = u"冲压线"_qs;
    board.layoutX = 100;
    board.colorHex = u"#2EB49B"_qs;
    auto dialog = open(board);
    EXPECT_EQ(dialog->findChild<QDoubleSpinBox*>(u"machine-region-width"_qs)->value(),
              420);  // missing: default
    type(dialog->findChild<QDoubleSpinBox*>(u"machine-region-width"_qs), u"50"_qs);
    type(dialog->findChild<QDoubleSpinBox*>(u"machine-region-x"_qs), u"5000"_qs);
    EXPECT_EQ(dialog->workingCopy().layoutWidth, 160);
    EXPECT_EQ(dialog->workingCopy().layoutX, 2000);
    dialog->findChild<QPushButton*>(u"machine-region-color:#7C3AED"_qs)->click();
    EXPECT_EQ(dialog->findChild<QLineEdit*>(u"machine-region-color"_qs)->text(), u"#7C3AED"_qs);
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog->grab().save(folder + u"/machine_region_dialog.png"_qs));

    auto* name = dialog->findChild<QLineEdit*>(u"machine-region-name"_qs);
    name->setText(QString());
    dialog->findChild<QPushButton*>(u"machine-region-save"_qs)->click();
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_TRUE(dialog->findChild<QLabel*>(u"machine-region-name-error"_qs)->isVisible());
    name->setText(u"切割区"_qs);
    dialog->findChild<QLineEdit*>(u"machine-region-color"_qs)->setText(u"abc"_qs);
    Q_EMIT dialog->findChild<QLineEdit*>(u"machine-region-color"_qs)->textEdited(u"abc"_qs);
    dialog->findChild<QPushButton*>(u"machine-region-save"_qs)->click();
    ASSERT_EQ(completed.size(), 1);
    const auto saved = completed[0].value<MachineAreaRegionVo>();
    EXPECT_EQ(saved.id, u"r1"_qs);
    EXPECT_EQ(saved.name, u"切割区"_qs);
    EXPECT_EQ(saved.colorHex, u"#347DE4"_qs);
    EXPECT_EQ(saved.layoutX, 2000);
    EXPECT_EQ(board.name, u"冲压线"_qs);  // the caller's record is untouched
}
