#include "pages/desktop/calendar/calendar_fields.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "model/calendar/calendar_validation.h"
#include "pages/desktop/calendar/calendar_template_editor.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

bool CalendarFieldBox::validate() {
    const std::optional<QString> message = error();
    if (_error) {
        _error->setText(message.value_or(QString()));
        _error->setVisible(message.has_value());
    }
    return !message;
}

QLabel* CalendarFieldBox::errorLine(QWidget* parent) {
    _error = new QLabel(parent);
    _error->setObjectName(QStringLiteral("calendarFieldError"));
    _error->setStyleSheet(QStringLiteral("color: #FFD03050; font-size: 12px;"));
    _error->hide();
    return _error;
}

QWidget* calendarField(const QString& label, QWidget* control, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setFixedWidth(340);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setStyleSheet(QStringLiteral("font-weight: 600; color: #FF374151;"));
    column->addWidget(caption);
    control->setParent(box);
    column->addWidget(control);
    return box;
}

CalendarDateField::CalendarDateField(std::optional<QString> value, bool time, bool optional,
                                     std::function<void(const std::optional<QString>&)> onChanged, QWidget* parent)
    : CalendarFieldBox(parent), _time(time), _optional(optional), _onChanged(std::move(onChanged)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout();
    _edit = new QLineEdit(value.value_or(QString()), this);
    _edit->setPlaceholderText(time ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    row->addWidget(_edit, 1);
    _pick = new QToolButton(this);
    _pick->setText(QStringLiteral("📅"));
    _pick->setObjectName(QStringLiteral("calendarDatePick"));
    row->addWidget(_pick);
    column->addLayout(row);
    column->addWidget(errorLine(this));
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (_onChanged)
            _onChanged(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    });
    connect(_pick, &QToolButton::clicked, this, [this] { openPicker(); });
}

std::optional<QString> CalendarDateField::error() const {
    const QString text = _edit->text();
    return CalendarLocalTime::error(text.isEmpty() ? std::nullopt : std::optional<QString>(text), _optional, _time);
}

void CalendarDateField::setValue(const std::optional<QString>& value) {
    if (value.value_or(QString()) != _edit->text())
        _edit->setText(value.value_or(QString()));
}

QString CalendarDateField::picked(const QString& oldText, const QDate& day, bool time) {
    QString text = day.toString(QStringLiteral("yyyy-MM-dd"));
    if (time)
        text += oldText.size() == 19 ? oldText.right(9) : QStringLiteral(" 00:00:00");
    return text;
}

void CalendarDateField::openPicker() {
    std::optional<QDateTime> initial;
    try {
        const QList<int> parts = CalendarLocalTime::parts(_edit->text(), _time);
        initial = QDateTime(QDate(parts[0], parts[1], parts[2]), QTime(0, 0));
    } catch (const FormatException&) {
    }
    QPointer<CalendarDateField> self(this);
    WorkspaceContentBuilder builder = [initial](QWidget* parent) -> QWidget* {
        auto* dialog = new QWidget(parent);
        dialog->setObjectName(QStringLiteral("calendarDatePickerDialog"));
        auto* column = new QVBoxLayout(dialog);
        auto* title = new QLabel(QStringLiteral("选择日期"), dialog);
        title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
        column->addWidget(title);
        auto chosen = std::make_shared<std::optional<QDate>>(initial ? std::optional<QDate>(initial->date()) : std::nullopt);
        column->addWidget(new FormDatePicker(initial, [chosen](const QDateTime& d) { *chosen = d.date(); }, {}, dialog));
        auto* bar = new QHBoxLayout();
        bar->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { completeWorkspaceControl(dialog); });
        auto* ok = new QPushButton(QStringLiteral("确定"), dialog);
        ok->setProperty("buttonStyle", QStringLiteral("filled"));
        QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, chosen] {
            if (*chosen)
                completeWorkspaceControl(dialog, **chosen);
        });
        bar->addWidget(cancel);
        bar->addWidget(ok);
        column->addLayout(bar);
        return dialog;
    };
    startDetached([](QPointer<CalendarDateField> field, WorkspaceContentBuilder b) -> QCoro::Task<> {
        if (!field)
            co_return;
        QVariant result;
        try {
            auto shown = showWorkspaceControlDialog(std::move(b), field.data());
            result = co_await std::move(shown);
        } catch (...) {
            co_return;  // a picker that cannot open or answer changes nothing
        }
        if (!field || !result.canConvert<QDate>() || !result.toDate().isValid())
            co_return;
        const QString text = picked(field->_edit->text(), result.toDate(), field->_time);
        field->_edit->setText(text);
        if (field->_onChanged)
            field->_onChanged(text);
    }(self, std::move(builder)));
}

CalendarMinuteField::CalendarMinuteField(std::optional<qint64> value, std::function<void(std::optional<qint64>)> onChanged,
                                         QWidget* parent)
    : CalendarFieldBox(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _edit = new QLineEdit(value ? CalendarLocalTime::minute(*value % 1440) : QString(), this);
    _edit->setPlaceholderText(QStringLiteral("HH:mm"));
    column->addWidget(_edit);
    column->addWidget(errorLine(this));
    connect(_edit, &QLineEdit::textEdited, this, [onChanged](const QString& text) {
        if (onChanged)
            onChanged(CalendarTemplateEditor::parseMinute(text));
    });
}

std::optional<QString> CalendarMinuteField::error() const {
    if (CalendarTemplateEditor::parseMinute(_edit->text()))
        return std::nullopt;
    return QStringLiteral("请输入00:00–23:59");
}

QString CalendarScopeFields::targetNamespace(const std::optional<QString>& scope) {
    if (scope == QStringLiteral("TEAM"))
        return QStringLiteral("team");
    if (scope == QStringLiteral("EMPLOYEE"))
        return QStringLiteral("employe");
    if (scope == QStringLiteral("MACHINE"))
        return QStringLiteral("machine");
    return QString();
}

CalendarScopeFields::CalendarScopeFields(
    BlocProvider& provider, std::optional<QString> scope, std::optional<QString> targetId, bool offerEmployee,
    bool readOnly, std::function<void(const std::optional<QString>&, const std::optional<QString>&)> onChanged,
    QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("calendarScopeFields"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    QWidget* scopeControl = nullptr;
    if (readOnly) {
        scopeControl = new ShowDic(QStringLiteral("qum_calendar_scope"), scope, false, {}, this);
    } else {
        DictionaryComboBoxConfig c;
        c.type = QStringLiteral("qum_calendar_scope");
        c.value = scope;
        c.placeholder = QStringLiteral("请选择范围");
        QSet<QString> allowed{QStringLiteral("EMPLOYEE_DEFAULT"), QStringLiteral("TEAM"), QStringLiteral("MACHINE_DEFAULT"),
                              QStringLiteral("MACHINE")};
        if (offerEmployee)
            allowed.insert(QStringLiteral("EMPLOYEE"));
        c.allowedValues = allowed;
        c.dictionaries = &provider.dictionaryBLoC();
        c.onChanged = [onChanged, scope](const std::optional<DictionaryVo>& entry) {
            const std::optional<QString> picked = entry ? std::optional<QString>(entry->value) : std::nullopt;
            if (picked != scope && onChanged)
                onChanged(picked, std::nullopt);
        };
        scopeControl = new DictionaryComboBox(c, this);
        scopeControl->setObjectName(QStringLiteral("calendarScope"));
    }
    row->addWidget(calendarField(QStringLiteral("作用范围"), scopeControl, this));
    const QString ns = targetNamespace(scope);
    if (!ns.isEmpty()) {
        SelectLocalConfig c;
        c.localBLoC = provider.local(ns);
        c.value = targetId;
        c.enabled = !readOnly;
        c.onChanged = [onChanged, scope, targetId](const BasicLocalVoPtr& record) {
            const std::optional<QString> picked = record ? record->id : std::nullopt;
            if (picked != targetId && onChanged)
                onChanged(scope, picked);
        };
        auto* target = new SelectLocal(c, this);
        target->setObjectName(QStringLiteral("calendarTarget"));
        row->addWidget(calendarField(QStringLiteral("作用对象"), target, this));
    }
    row->addStretch();
}
