#include "pages/desktop/calendar/calendar_editor_forms.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "model/calendar/calendar_validation.h"
#include "pages/desktop/calendar/calendar_editor_frame.h"
#include "pages/desktop/calendar/calendar_exception_editor.h"
#include "pages/desktop/calendar/calendar_fields.h"
#include "pages/desktop/calendar/calendar_session.h"
#include "pages/desktop/calendar/calendar_template_editor.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "utils/detached_task.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using FrameRef = std::shared_ptr<QPointer<CalendarEditorFrame>>;

QLabel* calendarFormText(const QString& text, QWidget* parent, const QString& style = QStringLiteral("color: #FF6B7280;")) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

void calendarFormRebuildSoon(const FrameRef& frame) {
    if (*frame)
        (*frame)->rebuildSoon();
}

QString calendarFormDic(QWidget* context, const QString& type, const std::optional<QString>& value) {
    if (!value)
        return QString();
    DictionaryBLoC& dictionaries = BlocProvider::of(context).dictionaryBLoC();
    dictionary_pickers::check(&dictionaries, context, type);
    const QString text = dictionaries.getDicText(type, *value);
    return text.isEmpty() ? *value : text;
}

QString calendarFormRuleLine(QWidget* context, const CalendarRuleVo& rule) {
    return QStringLiteral("第") + QString::number(rule.day.value_or(0) + 1) + QStringLiteral("天 ") +
           calendarFormDic(context, QStringLiteral("qum_calendar_rule_kind"), rule.kind) + QLatin1Char(' ') +
           CalendarLocalTime::minute(rule.startMinute.value_or(0)) + QStringLiteral("–") +
           CalendarLocalTime::minute(rule.endMinute.value_or(0));
}

}  // namespace

CalendarEditorFrame* calendarTemplateForm(CalendarSession* session, std::shared_ptr<CalendarDao> dao,
                                          std::optional<CalendarVo> calendar, QWidget* parent) {
    auto editor = std::make_shared<CalendarTemplateEditor>(session, std::move(dao), std::move(calendar));
    auto frame = std::make_shared<QPointer<CalendarEditorFrame>>();
    auto content = [editor, frame](QVBoxLayout* column, QWidget* parent) {
        auto* first = new QHBoxLayout();
        auto* name = new QLineEdit(editor->draft().name.value_or(QString()), parent);
        name->setObjectName(QStringLiteral("calendar-name"));
        QObject::connect(name, &QLineEdit::textEdited, parent, [editor](const QString& t) { editor->setName(t); });
        first->addWidget(calendarField(QStringLiteral("名称"), name, parent));
        auto* period = new QSpinBox(parent);
        period->setObjectName(QStringLiteral("calendar-period"));
        period->setRange(1, 56);
        period->setValue(int(editor->draft().periodDays.value_or(1)));
        QObject::connect(period, &QSpinBox::valueChanged, parent, [editor](int v) { editor->setPeriodDays(v); });
        QObject::connect(period, &QSpinBox::editingFinished, parent, [frame] { calendarFormRebuildSoon(frame); });
        first->addWidget(calendarField(QStringLiteral("周期天数（1–56）"), period, parent));
        first->addStretch();
        column->addLayout(first);
        const CalendarVo& d = editor->draft();
        column->addWidget(calendarFormText(
            QStringLiteral("当前修订 ") + QString::number(d.revision.value_or(0)) + QStringLiteral(" · 规则版本 ") +
                (d.versionRevision ? QString::number(*d.versionRevision) : QStringLiteral("新建")) +
                QStringLiteral("。保存内容会追加版本，已有绑定不会自动升级。"),
            parent));

        auto* table = new QWidget(parent);
        table->setObjectName(QStringLiteral("rules-") + QString::number(editor->generation()) + QLatin1Char('-') +
                             QString::number(editor->ruleCount()));
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        const QList<std::pair<QString, int>> heads{{QStringLiteral("周期第几天"), 110}, {QStringLiteral("工作/休息"), 150},
                                                  {QStringLiteral("开始"), 140},     {QStringLiteral("结束"), 140},
                                                  {QStringLiteral("跨午夜"), 105},   {QStringLiteral("操作"), 60}};
        for (int c = 0; c < heads.size(); ++c) {
            grid->addWidget(calendarFormText(heads[c].first, table, QStringLiteral("font-weight: 600;")), 0, c);
            grid->setColumnMinimumWidth(c, heads[c].second);
        }
        grid->setColumnStretch(int(heads.size()), 1);
        const auto sized = [](QWidget* w, int width) {
            w->setFixedWidth(width - 10);
            return w;
        };
        const int cycle = int(editor->draft().periodDays.value_or(56));
        for (int i = 0; i < editor->ruleCount(); ++i) {
            const CalendarRuleVo& rule = editor->rules()[size_t(i)];
            auto* day = new QSpinBox(table);
            day->setRange(1, cycle);
            day->setValue(int(rule.day.value_or(0) + 1));
            QObject::connect(day, &QSpinBox::valueChanged, table, [editor, i](int v) { editor->setDay(i, v); });
            grid->addWidget(sized(day, 110), i + 1, 0);
            DictionaryComboBoxConfig kind;
            kind.type = QStringLiteral("qum_calendar_rule_kind");
            kind.value = rule.kind;
            kind.allowedValues = QSet<QString>{QStringLiteral("WORK"), QStringLiteral("BREAK")};
            kind.onChanged = [editor, i](const std::optional<DictionaryVo>& e) {
                editor->setKind(i, e ? std::optional<QString>(e->value) : std::nullopt);
            };
            grid->addWidget(sized(new DictionaryComboBox(kind, table), 150), i + 1, 1);
            grid->addWidget(sized(new CalendarMinuteField(rule.startMinute,
                                                          [editor, i](std::optional<qint64> m) { editor->setStart(i, m); }, table),
                                  140),
                            i + 1, 2);
            auto* end = new CalendarMinuteField(rule.endMinute, [editor, i](std::optional<qint64> m) { editor->setEnd(i, m); },
                                                table);
            grid->addWidget(sized(end, 140), i + 1, 3);
            auto* next = new QCheckBox(QStringLiteral("次日"), table);
            next->setChecked(rule.endMinute.value_or(0) > 1439);
            QObject::connect(next, &QCheckBox::toggled, table, [editor, i](bool on) { editor->setNextDay(i, on); });
            grid->addWidget(next, i + 1, 4);
            auto* remove = new QPushButton(QStringLiteral("删除"), table);
            remove->setFlat(true);
            remove->setStyleSheet(QStringLiteral("color: #FFD03050;"));
            QObject::connect(remove, &QPushButton::clicked, table, [editor, frame, i] {
                editor->removeRule(i);
                calendarFormRebuildSoon(frame);
            });
            grid->addWidget(remove, i + 1, 5);
        }
        column->addWidget(table);
        auto* add = new QPushButton(QStringLiteral("添加工作/休息行"), parent);
        add->setObjectName(QStringLiteral("calendar-add-rule"));
        add->setEnabled(editor->canAddRule());
        QObject::connect(add, &QPushButton::clicked, parent, [editor, frame] {
            editor->addRule();
            calendarFormRebuildSoon(frame);
        });
        auto* addRow = new QHBoxLayout();
        addRow->addWidget(add);
        addRow->addStretch();
        column->addLayout(addRow);
        column->addWidget(calendarFormText(
            QStringLiteral("无工作行的周期日表示休息；全天使用00:00至次日00:00。跨日休息可填写下一周期日的00:00–00:30。"), parent));
    };
    auto extras = [editor](QWidget* parent) -> QList<QPushButton*> {
        CalendarSession* s = editor->session();
        if (!editor->draft().id || !s || !s->can(QStringLiteral("basic_calendar_w")))
            return {};
        auto* toggle = new QPushButton(
            editor->draft().sts == QStringLiteral("Y") ? QStringLiteral("停用模板") : QStringLiteral("启用模板"), parent);
        toggle->setEnabled(!editor->busy() && !editor->unconfirmed());
        QObject::connect(toggle, &QPushButton::clicked, parent, [editor] { startDetached(editor->toggleEnabled()); });
        return {toggle};
    };
    auto* result = new CalendarEditorFrame(editor, QStringLiteral("日历模板"), content, extras, {}, parent);
    *frame = result;
    return result;
}

CalendarEditorFrame* calendarExceptionForm(CalendarSession* session, std::shared_ptr<CalendarDao> dao,
                                           std::optional<CalendarExceptionVo> exception, QWidget* parent) {
    auto editor = std::make_shared<CalendarExceptionEditor>(session, std::move(dao), std::move(exception));
    auto frame = std::make_shared<QPointer<CalendarEditorFrame>>();
    auto content = [editor, frame](QVBoxLayout* column, QWidget* parent) {
        BlocProvider& provider = BlocProvider::of(parent);
        const CalendarExceptionVo& d = editor->draft();
        column->addWidget(new CalendarScopeFields(
            provider, d.scope, d.targetId, true, editor->stored(),
            [editor, frame](const std::optional<QString>& scope, const std::optional<QString>& target) {
                editor->setScope(scope, target);
                calendarFormRebuildSoon(frame);
            },
            parent));
        DictionaryComboBoxConfig kind;
        kind.type = QStringLiteral("qum_calendar_exception_kind");
        kind.value = d.kind;
        const QStringList kinds = CalendarValidation::kinds(d.scope);
        kind.allowedValues = QSet<QString>(kinds.begin(), kinds.end());
        kind.dictionaries = &provider.dictionaryBLoC();
        kind.onChanged = [editor, frame](const std::optional<DictionaryVo>& e) {
            const std::optional<QString> picked = e ? std::optional<QString>(e->value) : std::nullopt;
            if (picked == editor->draft().kind)
                return;
            editor->setKind(picked);
            calendarFormRebuildSoon(frame);
        };
        auto* kindBox = new DictionaryComboBox(kind, parent);
        kindBox->setObjectName(QStringLiteral("calendarExceptionKind"));
        column->addWidget(calendarField(QStringLiteral("例外种类"), kindBox, parent));
        auto* times = new QHBoxLayout();
        auto* start = new CalendarDateField(d.start, true, false, [editor](const std::optional<QString>& t) { editor->setStart(t); },
                                            parent);
        start->setObjectName(QStringLiteral("calendar-exception-start"));
        times->addWidget(calendarField(QStringLiteral("开始时间"), start, parent));
        if (!editor->unknown()) {
            auto* end = new CalendarDateField(d.end, true, false, [editor](const std::optional<QString>& t) { editor->setEnd(t); },
                                              parent);
            end->setObjectName(QStringLiteral("calendar-exception-end"));
            times->addWidget(calendarField(QStringLiteral("结束时间"), end, parent));
        }
        times->addStretch();
        column->addLayout(times);
        if (editor->unknownAllowed()) {
            auto* unknown = new QCheckBox(QStringLiteral("结束未知（查询中明确显示未知，不假定恢复）"), parent);
            unknown->setObjectName(QStringLiteral("calendar-unknown-end"));
            unknown->setChecked(editor->unknown());
            QObject::connect(unknown, &QCheckBox::toggled, parent, [editor, frame](bool on) {
                editor->setUnknown(on);
                calendarFormRebuildSoon(frame);
            });
            column->addWidget(unknown);
        }
        CalendarSession* s = editor->session();
        const bool noteRead = s && s->can(QStringLiteral("basic_calendar_note_r"));
        const bool noteWrite = s && s->can(QStringLiteral("basic_calendar_note_w"));
        if (noteRead || noteWrite) {
            auto* memo = new QLineEdit(noteRead ? d.memo.value_or(QString()) : QString(), parent);
            memo->setObjectName(QStringLiteral("calendar-memo"));
            memo->setReadOnly(!noteWrite);
            QObject::connect(memo, &QLineEdit::textEdited, parent, [editor](const QString& t) { editor->setMemo(t); });
            column->addWidget(calendarField(QStringLiteral("备注"), memo, parent));
        }
        if (editor->stored()) {
            auto* enabled = new QCheckBox(QStringLiteral("启用此例外"), parent);
            enabled->setChecked(d.enabled ? *d.enabled : d.sts == QStringLiteral("Y"));
            QObject::connect(enabled, &QCheckBox::toggled, parent, [editor](bool on) { editor->setEnabled(on); });
            column->addWidget(enabled);
        }
        column->addWidget(calendarFormText(
            QStringLiteral("请假、维护和停机最终扣除，不会被加班重新开放。结束时间不证明当前设备健康状态已恢复。"), parent));
    };
    auto* result = new CalendarEditorFrame(editor, QStringLiteral("日期例外"), content, {}, {}, parent);
    *frame = result;
    return result;
}

CalendarEditorFrame* calendarBindingForm(CalendarSession* session, std::shared_ptr<CalendarDao> dao,
                                         CalendarBindingEditor::TemplateChooser selectTemplate, QWidget* parent) {
    auto editor = std::make_shared<CalendarBindingEditor>(session, std::move(dao));
    auto frame = std::make_shared<QPointer<CalendarEditorFrame>>();
    auto content = [editor, frame, selectTemplate](QVBoxLayout* column, QWidget* parent) {
        BlocProvider& provider = BlocProvider::of(parent);
        column->addWidget(calendarFormText(
            QStringLiteral("同一工作组通常同班同休。员工优先使用当前工作组的覆盖段，缺段才使用公共员工日历；明确休息不回退。设备日历独立。"),
            parent));
        const CalendarBindingVo& t = editor->timeline();
        column->addWidget(new CalendarScopeFields(
            provider, t.scope, t.targetId, false, editor->read(),
            [editor, frame](const std::optional<QString>& scope, const std::optional<QString>& target) {
                editor->setScope(scope, target);
                calendarFormRebuildSoon(frame);
            },
            parent));
        if (!editor->read()) {
            auto* load = new QPushButton(QStringLiteral("读取时间线"), parent);
            load->setObjectName(QStringLiteral("calendar-load-binding"));
            QObject::connect(load, &QPushButton::clicked, parent, [editor] { startDetached(editor->load()); });
            auto* row = new QHBoxLayout();
            row->addWidget(load);
            row->addStretch();
            column->addLayout(row);
            return;
        }
        column->addWidget(calendarFormText(QStringLiteral("时间线修订 ") + QString::number(t.revision.value_or(0)) +
                                               QStringLiteral("；每段固定引用规则版本。空时间线撤销本级覆盖。"),
                                           parent));
        for (int i = 0; i < editor->segmentCount(); ++i) {
            const CalendarSegmentVo& s = editor->segment(i);
            auto* block = new QFrame(parent);
            block->setObjectName(QStringLiteral("calendarSegment"));
            block->setStyleSheet(QStringLiteral("QFrame#calendarSegment { border: 1px solid #FFE5E7EB; border-radius: 4px; }"));
            auto* b = new QVBoxLayout(block);
            auto* head = new QHBoxLayout();
            const CalendarVo* version = editor->version(s);
            auto* choose = new QPushButton(version ? version->name.value_or(QString()) + QStringLiteral(" · 版本 ") +
                                                         QString::number(s.versionRevision.value_or(0))
                                                   : QStringLiteral("选择日历模板"),
                                           block);
            choose->setObjectName(QStringLiteral("calendar-select-template-") + QString::number(i));
            QObject::connect(choose, &QPushButton::clicked, block, [editor, selectTemplate, i] {
                startDetached(editor->select(i, selectTemplate));
            });
            head->addWidget(choose);
            auto* remove = new QPushButton(QStringLiteral("移除此段"), block);
            QObject::connect(remove, &QPushButton::clicked, block, [editor, frame, i] {
                editor->removeSegment(i);
                calendarFormRebuildSoon(frame);
            });
            head->addWidget(remove);
            head->addStretch();
            b->addLayout(head);
            if (version) {
                b->addWidget(calendarFormText(QStringLiteral("周期 ") + QString::number(version->periodDays.value_or(0)) +
                                                  QStringLiteral(" 天"),
                                              block));
                for (const CalendarRuleVo& rule : version->rules.value_or(std::vector<CalendarRuleVo>()))
                    b->addWidget(calendarFormText(calendarFormRuleLine(block, rule), block));
            }
            auto* dates = new QHBoxLayout();
            const auto date = [&](const QString& label, const QString& key, bool optional,
                                  std::optional<QString> CalendarSegmentVo::*field) {
                auto* f = new CalendarDateField(
                    s.*field, false, optional,
                    [editor, i, field](const std::optional<QString>& text) {
                        if (i < editor->segmentCount())
                            editor->segment(i).*field = text;
                    },
                    block);
                f->setObjectName(key + QString::number(i));
                auto* boxed = calendarField(label, f, block);
                boxed->setFixedWidth(230);
                dates->addWidget(boxed);
            };
            date(QStringLiteral("循环起始日（第1天）"), QStringLiteral("calendar-anchor-"), false, &CalendarSegmentVo::anchorDate);
            date(QStringLiteral("生效日期（00:00起）"), QStringLiteral("calendar-from-"), false, &CalendarSegmentVo::effectiveFrom);
            date(QStringLiteral("结束日期（可空，不包含）"), QStringLiteral("calendar-to-"), true, &CalendarSegmentVo::effectiveTo);
            dates->addStretch();
            b->addLayout(dates);
            column->addWidget(block);
        }
        auto* add = new QPushButton(QStringLiteral("添加生效段"), parent);
        add->setObjectName(QStringLiteral("calendar-add-segment"));
        add->setEnabled(editor->canAddSegment());
        QObject::connect(add, &QPushButton::clicked, parent, [editor, frame] {
            editor->addSegment();
            calendarFormRebuildSoon(frame);
        });
        auto* row = new QHBoxLayout();
        row->addWidget(add);
        row->addStretch();
        column->addLayout(row);
    };
    auto allowRead = [editor] { return !editor->read(); };
    auto* result = new CalendarEditorFrame(editor, QStringLiteral("生效时间线"), content, {}, allowRead, parent);
    *frame = result;
    return result;
}
