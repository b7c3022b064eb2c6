#pragma once

#include "model/basic/local/machine_vo.h"
#include "model/machine_status/machine_maintenance_record_vo.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <utility>

class AppClock;
class CommonDialogButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// What the event dialog reads from the app.
struct DesktopMachineStatusEventDialogEnvironment {
    std::function<bool(const QString&)> hasResource;
    // Text and status class of a server dictionary value.
    std::function<std::pair<QString, QString>(const QString& type, const QString& value)> dictionaryEntry;
    AppClock* clock = nullptr;
};

// "登记设备事件": builds the machine status event record of one machine. It writes nothing
// itself; the page saves the record it completes with.
class DesktopMachineStatusEventDialog : public QWidget {
    Q_OBJECT

public:
    DesktopMachineStatusEventDialog(MachineVo machine, DesktopMachineStatusEventDialogEnvironment env,
                                    QWidget* parent = nullptr);

    // The current local time to the minute, then ":00".
    static QString formatDefaultHappenTime(const AppClock& clock);
    // The record of the dialog's values.
    MachineMaintenanceRecordVo record() const;

    // Receives the record on submit, an invalid value on cancel; the workspace dialog's
    // completion unless replaced.
    std::function<void(const QVariant&)> complete;

    const QStringList& allowedActions() const { return _allowedActions; }
    QString action() const { return _action; }
    void setAction(const QString& action);

private:
    void refreshPreviews();
    void submit();
    QString dictionaryText(const QString& type, const QString& value) const;

    MachineVo _machine;
    DesktopMachineStatusEventDialogEnvironment _env;
    QStringList _allowedActions;
    QString _action;
    QComboBox* _actionBox = nullptr;
    QLabel* _result = nullptr;
    QLabel* _type = nullptr;
    QLabel* _maintenance = nullptr;
    QPlainTextEdit* _description = nullptr;
    QLineEdit* _happenTime = nullptr;
    QLabel* _happenTimeError = nullptr;
};
