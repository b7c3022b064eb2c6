// The machine event dialog: actions by right, previews following the action, the record it
// completes with, and the required happen time.
#include "pages/desktop/machine_status/views/desktop_machine_status_event_dialog.h"

#include "fake_clock.h"
#include "test_wait.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <memory>

namespace {

class MachineStatusEventDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<DesktopMachineStatusEventDialog> open(const QSet<QString>& rights,
                                                          MachineVo machine = {}) {
        if (!machine.id && !machine.name) {
            machine.id = u"m7"_qs;
            machine.name = u"冲床 7"_qs;
        }
        DesktopMachineStatusEventDialogEnvironment env;
        env.hasResource = [rights](const QString& code) { return rights.contains(code); };
        env.dictionaryEntry = [](const QString& type, const QString& value) {
            const QHash<QString, QString> texts{
                {u"machine_status_event_action:reportFault"_qs, u"报故障"_qs},
                {u"machine_status_event_action:maintenanceMaintaining"_qs, u"保养中"_qs},
                {u"machine_status_event_action:note"_qs, u"备注"_qs},
                {u"machine_status_event_result:unchanged"_qs, u"不变"_qs},
                {u"machine_status_event_result:fault"_qs, u"故障"_qs},
                {u"machine_status_event_result:maintaining"_qs, u"维护中"_qs},
                {u"machine_status_event_type:fault"_qs, u"故障"_qs},
                {u"machine_status_event_type:maintenance"_qs, u"保养"_qs},
                {u"machine_status_event_type:note"_qs, u"备注"_qs},
                {u"common_yon:Y"_qs, u"是"_qs},
                {u"common_yon:N"_qs, u"否"_qs},
            };
            const QString cls = value == u"fault" ? u"sts-danger"_qs : u"sts-blue"_qs;
            return std::pair{texts.value(type + u':' + value), cls};
        };
        env.clock = &clock;
        auto dialog = std::make_unique<DesktopMachineStatusEventDialog>(machine, env);
        dialog->complete = [this](const QVariant& v) { completed.append(v); };
        dialog->resize(520, 640);
        dialog->show();
        return dialog;
    }
    static QString preview(QWidget& dialog, const QString& key) {
        auto* label = dialog.findChild<QLabel*>(key);
        return label ? label->text() : u"<missing "_qs + key + u'>';
    }
    void save(QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(widget.grab().save(folder + u'/' + name));
    }

    FakeClock clock{QDateTime(QDate(2026, 6, 10), QTime(9, 30, 42), QTimeZone::systemTimeZone())};
    QList<QVariant> completed;
};

const QString eventInspectionRight = u"biz_machine_status_event_inspection"_qs;
const QString eventRepairRight = u"biz_machine_status_event_repair"_qs;

}  // namespace

TEST_F(MachineStatusEventDialogTest, WithoutRightsOnlyANoteThatKeepsTheStatus) {
    auto dialog = open({});
    EXPECT_EQ(dialog->allowedActions(), QStringList{u"note"_qs});
    auto* box = dialog->findChild<QComboBox*>(u"machine-status-event-action"_qs);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->currentText(), u"备注"_qs);
    EXPECT_EQ(preview(*dialog, u"result-unchanged"_qs), u"不变"_qs);
    EXPECT_EQ(preview(*dialog, u"type-note"_qs), u"备注"_qs);
    EXPECT_EQ(preview(*dialog, u"maintenance-false"_qs), u"否"_qs);
    dialog->findChild<QPlainTextEdit*>(u"machine-status-event-description"_qs)->setPlainText(u"   "_qs);
    dialog->findChild<QPushButton*>(u"machine-status-event-submit"_qs)->click();
    ASSERT_EQ(completed.size(), 1);
    const auto record = completed[0].value<MachineMaintenanceRecordVo>();
    EXPECT_EQ(JsonWriter::write(record.toJson()),
              u"{\"createByAi\":null,\"id\":null,\"machineId\":\"m7\",\"eventType\":\"note\","
              "\"resultStatus\":null,\"content\":\"\",\"attachmentJson\":\"[]\","
              "\"happenTime\":\"2026-06-10 09:30:00\",\"updateMaintenanceDate\":false,"
              "\"createUserId\":null,\"createDate\":null}"_qs);
}

TEST_F(MachineStatusEventDialogTest, TheFirstAllowedActionLeadsAndPreviewsFollowThePick) {
    struct Case {
        QSet<QString> rights;
        QString first;
    };
    for (const Case& k :
         {Case{{eventInspectionRight, eventRepairRight}, u"reportFault"_qs},
          Case{{eventRepairRight}, u"startRepair"_qs}, Case{{eventInspectionRight}, u"reportFault"_qs}}) {
        auto dialog = open(k.rights);
        EXPECT_EQ(dialog->action(), k.first);
    }
    auto dialog = open({eventInspectionRight, eventRepairRight});
    EXPECT_EQ(preview(*dialog, u"result-fault"_qs), u"故障"_qs);
    auto* box = dialog->findChild<QComboBox*>(u"machine-status-event-action"_qs);
    ASSERT_EQ(box->count(), 8);
    const int at = box->findData(u"maintenanceMaintaining"_qs);
    box->setCurrentIndex(at);
    Q_EMIT box->activated(at);
    EXPECT_EQ(dialog->action(), u"maintenanceMaintaining"_qs);
    EXPECT_EQ(preview(*dialog, u"type-maintenance"_qs), u"保养"_qs);
    EXPECT_EQ(preview(*dialog, u"result-maintaining"_qs), u"维护中"_qs);
    EXPECT_EQ(preview(*dialog, u"maintenance-true"_qs), u"是"_qs);
    dialog->findChild<QPlainTextEdit*>(u"machine-status-event-description"_qs)->setPlainText(u"  换油  "_qs);
    save(*dialog, u"machine_status_event_dialog.png"_qs);
    dialog->findChild<QPushButton*>(u"machine-status-event-submit"_qs)->click();
    ASSERT_EQ(completed.size(), 1);
    const auto record = completed[0].value<MachineMaintenanceRecordVo>();
    EXPECT_EQ(record.eventType, u"maintenance"_qs);
    EXPECT_EQ(record.resultStatus, u"maintaining"_qs);
    EXPECT_EQ(record.updateMaintenanceDate, true);
    EXPECT_EQ(record.content, u"换油"_qs);
}

TEST_F(MachineStatusEventDialogTest, AnEmptyHappenTimeKeepsTheDialogOpenAndCancelReturnsNothing) {
    MachineVo unnamed;
    unnamed.id = u"m9"_qs;
    auto dialog = open({}, unnamed);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(u"machine-status-event-machine"_qs)->text(), u"m9"_qs);
    auto* time = dialog->findChild<QLineEdit*>(u"machine-status-event-happen-time"_qs);
    auto* error = dialog->findChild<QLabel*>(u"machine-status-event-happen-time-error"_qs);
    EXPECT_EQ(time->text(), u"2026-06-10 09:30:00"_qs);
    time->setText(u"  "_qs);
    dialog->findChild<QPushButton*>(u"machine-status-event-submit"_qs)->click();
    EXPECT_TRUE(completed.isEmpty());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), u"此字段为必填项"_qs);
    time->setText(u" 2026-06-11 08:00 "_qs);
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(dialog->record().happenTime, u"2026-06-11 08:00"_qs);
    dialog->findChild<QPushButton*>(u"machine-status-event-cancel"_qs)->click();
    ASSERT_EQ(completed.size(), 1);
    EXPECT_FALSE(completed[0].isValid());
}
