#include "pages/desktop/machine_status/views/desktop_machine_status_event_dialog.h"

#include "components/common/machine_status/machine_status_event_action.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "utils/app_clock.h"
#include "utils/date_format_utils.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString machineStatusEventDialogRequired = QStringLiteral("此字段为必填项");

// A read-only field frame around a dictionary preview.
QFrame* machineStatusEventDialogPreview(QLabel* content, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("machineStatusEventPreview"));
    frame->setMinimumHeight(32);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame->setStyleSheet(QStringLiteral(
        "#machineStatusEventPreview{background:#F5F7FA;border:1px solid #DCDFE6;border-radius:4px;}"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 4, 8, 4);
    content->setParent(frame);
    row->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    return frame;
}

QLabel* machineStatusEventDialogRowLabel(const QString& text, bool required, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText((required ? QStringLiteral("<span style='color:#E84D37'>*</span>") : QString()) +
                   text.toHtmlEscaped() + QStringLiteral("："));
    return label;
}

// Hides the happen time's message until the field was left or the form submitted.
class MachineStatusEventDialogFocusWatch : public QObject {
public:
    MachineStatusEventDialogFocusWatch(std::function<void()> onLeave, QObject* parent)
        : QObject(parent), _onLeave(std::move(onLeave)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            _onLeave();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _onLeave;
};

}  // namespace

DesktopMachineStatusEventDialog::DesktopMachineStatusEventDialog(
    MachineVo machine, DesktopMachineStatusEventDialogEnvironment env, QWidget* parent)
    : QWidget(parent), _machine(std::move(machine)), _env(std::move(env)) {
    setObjectName(QStringLiteral("desktopMachineStatusEventDialog"));
    setMaximumWidth(520);
    complete = [this](const QVariant& result) { completeWorkspaceControl(this, result); };
    const auto has = [this](const char* right) {
        return _env.hasResource && _env.hasResource(QString::fromLatin1(right));
    };
    _allowedActions = MachineStatusEventAction::allowedValues(has(MachineStatusEventAction::inspectionRight),
                                                              has(MachineStatusEventAction::repairRight));
    _action = _allowedActions.front();

    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("登记设备事件");
    title.onClose = [this] { complete(QVariant()); };
    column->addWidget(new CommonDialogTitle(std::move(title), this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QFormLayout(body);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(12);

    auto* machineField = new QLineEdit(body);
    machineField->setObjectName(QStringLiteral("machine-status-event-machine"));
    machineField->setReadOnly(true);
    QString shown = QStringLiteral("-");
    for (const std::optional<QString>& text : {_machine.name, _machine.id, _machine.modelNumber}) {
        if (text && !text->isEmpty()) {
            shown = *text;
            break;
        }
    }
    machineField->setText(shown);
    form->addRow(machineStatusEventDialogRowLabel(QStringLiteral("设备"), false, body), machineField);

    _actionBox = new QComboBox(body);
    _actionBox->setObjectName(QStringLiteral("machine-status-event-action"));
    for (const QString& action : _allowedActions)
        _actionBox->addItem(dictionaryText(QStringLiteral("machine_status_event_action"), action), action);
    connect(_actionBox, &QComboBox::activated, this, [this](int index) {
        const QString value = _actionBox->itemData(index).toString();
        if (!value.isEmpty())
            setAction(value);
    });
    form->addRow(machineStatusEventDialogRowLabel(QStringLiteral("事件动作"), true, body), _actionBox);

    _result = new QLabel;
    form->addRow(machineStatusEventDialogRowLabel(QStringLiteral("事件结果"), false, body),
                 machineStatusEventDialogPreview(_result, body));
    _type = new QLabel;
    form->addRow(machineStatusEventDialogRowLabel(QStringLiteral("事件类型"), false, body),
                 machineStatusEventDialogPreview(_type, body));

    _description = new QPlainTextEdit(body);
    _description->setObjectName(QStringLiteral("machine-status-event-description"));
    const int line = _description->fontMetrics().lineSpacing();
    _description->setMinimumHeight(line * 5 + 12);
    _description->setMaximumHeight(line * 8 + 12);
    form->addRow(machineStatusEventDialogRowLabel(QStringLiteral("说明"), false, body), _description);

    auto* attachments = new QPushButton(QStringLiteral("接口预留"), body);
    attachments->setObjectName(QStringLiteral("machine-status-event-attachments"));
    attachments->setEnabled(false);
    form->addRow(machineStatusEventDialogRowLabel(QStringLiteral("附件/图片"), false, body), attachments);

    _maintenance = new QLabel;
    form->addRow(machineStatusEventDialogRowLabel(QStringLiteral("本次已完成保养"), false, body),
                 machineStatusEventDialogPreview(_maintenance, body));
    form->addItem(new QSpacerItem(0, 8));

    auto* timeBox = new QWidget(body);
    auto* timeColumn = new QVBoxLayout(timeBox);
    timeColumn->setContentsMargins(0, 0, 0, 0);
    timeColumn->setSpacing(2);
    _happenTime = new QLineEdit(timeBox);
    _happenTime->setObjectName(QStringLiteral("machine-status-event-happen-time"));
    _happenTime->setPlaceholderText(QStringLiteral("例如 2026-06-10 09:30"));
    _happenTime->setText(formatDefaultHappenTime(_env.clock ? *_env.clock : AppClock::system()));
    timeColumn->addWidget(_happenTime);
    _happenTimeError = new QLabel(machineStatusEventDialogRequired, timeBox);
    _happenTimeError->setObjectName(QStringLiteral("machine-status-event-happen-time-error"));
    _happenTimeError->setStyleSheet(QStringLiteral("color:#E84D37;font-size:12px;"));
    _happenTimeError->hide();
    timeColumn->addWidget(_happenTimeError);
    _happenTime->installEventFilter(new MachineStatusEventDialogFocusWatch(
        [this] { _happenTimeError->setVisible(_happenTime->text().trimmed().isEmpty()); }, _happenTime));
    connect(_happenTime, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            _happenTimeError->hide();
    });
    form->addRow(machineStatusEventDialogRowLabel(QStringLiteral("发生时间"), true, body), timeBox);

    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    CommonDialogButton::Config buttons;
    buttons.onCancel = [this] { complete(QVariant()); };
    buttons.submitText = QStringLiteral("提交");
    buttons.onSubmit = [this] { submit(); };
    auto* footer = new CommonDialogButton(std::move(buttons), this);
    footer->submitButton()->setObjectName(QStringLiteral("machine-status-event-submit"));
    footer->cancelButton()->setObjectName(QStringLiteral("machine-status-event-cancel"));
    column->addWidget(footer);
    refreshPreviews();
}

QString DesktopMachineStatusEventDialog::formatDefaultHappenTime(const AppClock& clock) {
    return DateFormatUtils::formatToDateTime(clock.now().toLocalTime()) + QStringLiteral(":00");
}

QString DesktopMachineStatusEventDialog::dictionaryText(const QString& type, const QString& value) const {
    const QString text = _env.dictionaryEntry ? _env.dictionaryEntry(type, value).first : QString();
    return text.isEmpty() ? value : text;
}

void DesktopMachineStatusEventDialog::setAction(const QString& action) {
    if (!_allowedActions.contains(action))
        return;
    _action = action;
    _actionBox->setCurrentIndex(static_cast<int>(_allowedActions.indexOf(action)));
    refreshPreviews();
}

void DesktopMachineStatusEventDialog::refreshPreviews() {
    const MachineStatusEventActionMeta meta = MachineStatusEventAction::metaOf(_action);
    const QString result = meta.resultStatusDisplayValue();
    _result->setObjectName(QStringLiteral("result-") + result);
    _result->setText(dictionaryText(QStringLiteral("machine_status_event_result"), result));
    const QString stsClass =
        _env.dictionaryEntry
            ? _env.dictionaryEntry(QStringLiteral("machine_status_event_result"), result).second
            : QString();
    const auto [background, foreground] = show_basic::dicStsColors(stsClass);
    _result->setStyleSheet(
        background.isValid()
            ? QStringLiteral("padding:2px 8px;border-radius:4px;background:%1;color:%2;")
                  .arg(background.name(), foreground.name())
            : QStringLiteral("padding:2px 8px;border-radius:4px;background:#F1F4F9;color:#969CA6;"));
    _type->setObjectName(QStringLiteral("type-") + meta.eventType);
    _type->setText(dictionaryText(QStringLiteral("machine_status_event_type"), meta.eventType));
    const QString yon = meta.updateMaintenanceDate ? QStringLiteral("Y") : QStringLiteral("N");
    _maintenance->setObjectName(QStringLiteral("maintenance-") + (meta.updateMaintenanceDate
                                                                      ? QStringLiteral("true")
                                                                      : QStringLiteral("false")));
    _maintenance->setText(dictionaryText(QStringLiteral("common_yon"), yon));
}

MachineMaintenanceRecordVo DesktopMachineStatusEventDialog::record() const {
    const MachineStatusEventActionMeta meta = MachineStatusEventAction::metaOf(_action);
    MachineMaintenanceRecordVo record;
    record.machineId = _machine.id;
    record.eventType = meta.eventType;
    record.resultStatus = meta.resultStatus;
    record.content = _description->toPlainText().trimmed();
    record.attachmentJson = QStringLiteral("[]");
    record.happenTime = _happenTime->text().trimmed();
    record.updateMaintenanceDate = meta.updateMaintenanceDate;
    return record;
}

void DesktopMachineStatusEventDialog::submit() {
    if (_happenTime->text().trimmed().isEmpty()) {
        _happenTimeError->show();
        return;
    }
    complete(QVariant::fromValue(record()));
}
