#include "pages/desktop/calendar/calendar_editor_frame.h"

#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "pages/desktop/calendar/calendar_editor_state.h"
#include "pages/desktop/calendar/calendar_fields.h"
#include "pages/desktop/calendar/calendar_session.h"
#include "utils/detached_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString calendarFrameZone = QStringLiteral("全部日期时间为北京时间（UTC+08:00）；结束边界不包含在区间内。");

}  // namespace

CalendarEditorFrame::CalendarEditorFrame(std::shared_ptr<CalendarEditorState> state, QString title,
                                         ContentBuilder content, ActionsBuilder extraActions,
                                         std::function<bool()> allowReadControls, QWidget* parent)
    : QWidget(parent)
    , _state(std::move(state))
    , _title(std::move(title))
    , _build(std::move(content))
    , _extra(std::move(extraActions))
    , _allowRead(std::move(allowReadControls)) {
    setObjectName(QStringLiteral("calendarEditor"));
    setMinimumWidth(760);
    auto* outer = new QVBoxLayout(this);
    auto* caption = new QLabel(_title, this);
    caption->setObjectName(QStringLiteral("calendarEditorTitle"));
    caption->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    outer->addWidget(caption);
    _column = outer;
    QPointer<CalendarEditorFrame> self(this);
    _state->onChanged = [self] {
        if (self)
            self->rebuild();
    };
    _state->controlAlive = [self] {
        if (!self)
            return false;
        const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(self);
        return !source || source->alive();
    };
    _state->validateForm = [self] { return self && self->validateFields(); };
    if (CalendarSession* session = _state->session())
        connect(session, &CalendarSession::changed, this, &CalendarEditorFrame::rebuild);
    rebuild();
}

CalendarEditorFrame::~CalendarEditorFrame() {
    _state->unmount();
}

bool CalendarEditorFrame::validateFields() {
    bool valid = true;
    if (!_content)
        return true;
    for (CalendarFieldBox* field : _content->findChildren<CalendarFieldBox*>())
        valid = field->validate() && valid;
    return valid;
}

QPushButton* CalendarEditorFrame::action(const QString& text) const {
    for (QPushButton* b : _actions) {
        if (b && b->text() == text)
            return b;
    }
    return nullptr;
}

QString CalendarEditorFrame::noticeText() const {
    auto* notice = _body ? _body->findChild<QLabel*>(QStringLiteral("calendar-notice")) : nullptr;
    return notice ? notice->text() : QString();
}

void CalendarEditorFrame::rebuildSoon() {
    QPointer<CalendarEditorFrame> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->rebuild();
    });
}

void CalendarEditorFrame::rebuild() {
    if (_body)
        _body->deleteLater();
    _actions.clear();
    _content = nullptr;
    _body = new QWidget(this);
    auto* outer = new QVBoxLayout(_body);
    outer->setContentsMargins(0, 0, 0, 0);
    CalendarSession* session = _state->session();
    const bool valid = session && session->valid();
    if (!valid) {
        auto* gone = new QLabel(QStringLiteral("账号或企业已切换，请关闭此窗口并重新打开。"), _body);
        gone->setObjectName(QStringLiteral("calendarSessionGone"));
        outer->addWidget(gone);
    } else {
        auto* zone = new QLabel(calendarFrameZone, _body);
        zone->setStyleSheet(QStringLiteral("color: #FF6B7280;"));
        outer->addWidget(zone);
        if (_state->notice()) {
            auto* notice = new QLabel(*_state->notice(), _body);
            notice->setObjectName(QStringLiteral("calendar-notice"));
            notice->setWordWrap(true);
            notice->setStyleSheet(QStringLiteral("background: #FFFFF7E6; color: #FF92400E; padding: 6px;"));
            outer->addWidget(notice);
        }
        auto* scroll = new QScrollArea(_body);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        _content = new QWidget(scroll);
        _content->setObjectName(QStringLiteral("calendarEditorContent"));
        auto* column = new QVBoxLayout(_content);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(12);
        _build(column, _content);
        column->addStretch();
        const bool readable = _state->writable() || (_allowRead && _allowRead());
        _content->setEnabled(!_state->busy() && !_state->unconfirmed() && readable);
        scroll->setWidget(_content);
        scroll->setMinimumHeight(std::min(_content->sizeHint().height() + 8, 560));
        outer->addWidget(scroll, 1);
    }
    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    bar->addStretch();
    QPointer<CalendarEditorFrame> self(this);
    const std::shared_ptr<CalendarEditorState> state = _state;
    auto* close = new QPushButton(QStringLiteral("关闭"), _body);
    connect(close, &QPushButton::clicked, _body, [self, state] {
        if (self)
            completeWorkspaceControl(self, state->changed());
    });
    _actions << close;
    bar->addWidget(close);
    if (valid) {
        auto* reconcile = new QPushButton(QStringLiteral("回读核对"), _body);
        reconcile->setEnabled(!_state->busy());
        connect(reconcile, &QPushButton::clicked, _body, [state] { startDetached(state->reconcile()); });
        _actions << reconcile;
        bar->addWidget(reconcile);
        if (_extra) {
            for (QPushButton* extra : _extra(_body)) {
                _actions << extra;
                bar->addWidget(extra);
            }
        }
        if (session->can(QStringLiteral("basic_calendar_w"))) {
            auto* save = new QPushButton(_state->busy() ? QStringLiteral("处理中…") : QStringLiteral("保存"), _body);
            save->setObjectName(QStringLiteral("calendar-save"));
            save->setProperty("buttonStyle", QStringLiteral("filled"));
            save->setEnabled(!_state->busy() && !_state->unconfirmed());
            connect(save, &QPushButton::clicked, _body, [state] { startDetached(state->submit()); });
            _actions << save;
            bar->addWidget(save);
        }
    }
    outer->addLayout(bar);
    _column->addWidget(_body, 1);
}
