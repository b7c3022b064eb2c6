#include "components/common/external/external_task_cycle_fields.h"

#include "components/desktop/common/form_label.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/mobile/common/form/vm_date_picker_mobile.h"
#include "model/biz/task_vo.h"
#include "model/external/external_cycle_value.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/iso_date_time.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

namespace {

QWidget* externalCycleField(const QString& label, QWidget* field, bool mobile, bool required, QWidget* parent) {
    if (mobile) {
        auto* box = new QWidget(parent);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* caption = new QLabel(form_label::labelHtml(label, false, required), box);
        caption->setTextFormat(Qt::RichText);
        column->addWidget(caption);
        column->addWidget(field);
        return box;
    }
    FormLabel::Config config;
    config.label = label;
    config.isRequired = required;
    config.width = 120;
    return new FormLabel(std::move(config), field, parent);
}

}  // namespace

ExternalTaskCycleFields::ExternalTaskCycleFields(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("external-task-cycle-fields"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    initialize();
}

ExternalTaskCycleFields::~ExternalTaskCycleFields() {
    release();
}

void ExternalTaskCycleFields::setConfig(Config config) {
    const bool renew = config.task != _config.task || config.editing != _config.editing ||
                       config.mobile != _config.mobile;
    _config = std::move(config);
    if (renew) {
        release();
        initialize();
        return;
    }
    if (!_config.editing && _c && _c->trader() != _lastTrader) {
        _lastTrader = _c->trader();
        scheduleSynchronize();
    }
    refreshView();
}

void ExternalTaskCycleFields::initialize() {
    if (!_config.task)
        return;
    _c = new ExternalTaskCycleController(*_config.task, _config.editing, _config.contextReader, this);
    _lastTrader = _c->trader();
    connect(_c, &ExternalTaskCycleController::changed, this, [this] { changed(); });
    _errorText.clear();
    buildView();
    if (!_config.editing)
        scheduleSynchronize();
}

void ExternalTaskCycleFields::scheduleSynchronize() {
    QPointer<ExternalTaskCycleController> c = _c;
    // After the current build, as the form may still be setting the task up.
    QMetaObject::invokeMethod(
        this,
        [c] {
            if (c && !c->disposed())
                startDetached(c->synchronizeTrader());
        },
        Qt::QueuedConnection);
}

void ExternalTaskCycleFields::release() {
    if (_c) {
        disconnect(_c, nullptr, this, nullptr);
        _c->dispose();
        _c->deleteLater();
        _c = nullptr;
    }
    delete _view;
    _view = nullptr;
    _rows.clear();
    _input = nullptr;
    _unitBox = nullptr;
    _arrival = nullptr;
    _saveCommon = nullptr;
    _note = nullptr;
    _error = nullptr;
}

void ExternalTaskCycleFields::changed() {
    if (!_c)
        return;
    if (_input && _input->text() != _c->cycleText()) {
        _input->setText(_c->cycleText());
        _input->setCursorPosition(static_cast<int>(_c->cycleText().size()));
    }
    refreshView();
    if (_c->trader() != _lastTrader) {
        _lastTrader = _c->trader();
        if (_config.onTraderChanged)
            _config.onTraderChanged();
    }
}

void ExternalTaskCycleFields::changeStart(const std::optional<QDateTime>& start) {
    if (!_c)
        return;
    _c->task().plannedStartTime = start ? std::optional<IsoDateTime>(IsoDateTime::fromDateTime(*start)) : std::nullopt;
    _c->updatePreview();
    refreshView();
}

void ExternalTaskCycleFields::changeRecordCommon(bool on) {
    if (!_c)
        return;
    _c->task().updateCommonCycle = on;
    refreshView();
}

std::optional<QString> ExternalTaskCycleFields::validate() {
    if (!_c)
        return std::nullopt;
    const std::optional<QString> error = _c->validate();
    _errorText = error.value_or(QString());
    refreshView();
    return error;
}

void ExternalTaskCycleFields::buildView() {
    const bool mobile = _config.mobile;
    const bool purchase = _c->purchase();
    AppClock& clock = _config.clock ? *_config.clock : AppClock::system();
    _view = new QWidget(this);
    layout()->addWidget(_view);
    auto* column = new QVBoxLayout(_view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(mobile ? 12 : 8);
    QPointer<ExternalTaskCycleFields> self(this);
    const TaskVo& task = _c->task();

    QWidget* start = nullptr;
    if (mobile) {
        VmDateTimePickerMobile::Config date;
        if (task.plannedStartTime)
            date.value = task.plannedStartTime->toDateTime();
        date.onChanged = [self](const std::optional<QDateTime>& picked) {
            if (self)
                self->changeStart(picked);
        };
        start = new VmDateTimePickerMobile(std::move(date), clock, MobileDatePickers::sheets(), _view);
    } else {
        VMDatePickerConfig date;
        if (task.plannedStartTime)
            date.value = task.plannedStartTime->toDateTime();
        date.showTime = true;
        date.onChanged = [self](const std::optional<QDateTime>& picked) {
            if (self)
                self->changeStart(picked);
        };
        start = new VMDatePicker(std::move(date), clock, _view);
    }
    start->setObjectName(QStringLiteral("external-cycle-start"));

    auto* cycle = new QWidget(_view);
    auto* cycleColumn = new QVBoxLayout(cycle);
    cycleColumn->setContentsMargins(0, 0, 0, 0);
    cycleColumn->setSpacing(2);
    auto* cycleRow = new QHBoxLayout();
    cycleRow->setSpacing(6);
    _input = new QLineEdit(_c->cycleText(), cycle);
    _input->setObjectName(QStringLiteral("external-cycle-input"));
    _input->setPlaceholderText(QStringLiteral("请输入周期"));
    if (mobile)
        _input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(_input, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (_c)
            _c->input(text);
    });
    cycleRow->addWidget(_input, 1);
    _unitBox = new QComboBox(cycle);
    _unitBox->addItems({QStringLiteral("天"), QStringLiteral("时")});
    _unitBox->setFixedWidth(mobile ? 72 : 64);
    _unitBox->setCurrentText(_c->unit());
    connect(_unitBox, &QComboBox::textActivated, this, [this](const QString& unit) {
        if (_c)
            _c->changeUnit(unit);
    });
    cycleRow->addWidget(_unitBox);
    cycleColumn->addLayout(cycleRow);
    _error = new QLabel(cycle);
    _error->setObjectName(QStringLiteral("external-cycle-error"));
    _error->setStyleSheet(QStringLiteral("color:#d9363e;font-size:12px;"));
    _error->setWordWrap(true);
    cycleColumn->addWidget(_error);

    _arrival = new QLabel(_view);
    _arrival->setObjectName(QStringLiteral("external-cycle-arrival"));
    _saveCommon = nullptr;
    if (!_config.editing) {
        _saveCommon = new QCheckBox(QStringLiteral("记录或更新常用周期"), _view);
        _saveCommon->setObjectName(QStringLiteral("external-cycle-save-common"));
        connect(_saveCommon, &QCheckBox::toggled, this, [this](bool on) { changeRecordCommon(on); });
    }
    _note = new QLabel(_view);
    _note->setObjectName(QStringLiteral("external-cycle-note"));
    _note->setWordWrap(true);
    _note->setStyleSheet(QStringLiteral("color:#8c8c8c;font-size:12px;"));

    QWidget* startField = externalCycleField(purchase ? QStringLiteral("采购下达起点") : QStringLiteral("委外交出起点"),
                                             start, mobile, false, _view);
    QWidget* cycleField = externalCycleField(QStringLiteral("本单预计周期"), cycle, mobile, true, _view);
    QWidget* arrivalField =
        externalCycleField(purchase ? QStringLiteral("预计到货") : QStringLiteral("预计返回"), _arrival, mobile, false, _view);
    if (mobile) {
        for (QWidget* field : {startField, cycleField, arrivalField})
            column->addWidget(field);
        if (_saveCommon)
            column->addWidget(_saveCommon);
    } else {
        auto* first = new QBoxLayout(QBoxLayout::LeftToRight);
        first->setSpacing(16);
        first->addWidget(startField, 1);
        first->addWidget(cycleField, 1);
        auto* second = new QBoxLayout(QBoxLayout::LeftToRight);
        second->setSpacing(16);
        second->addWidget(arrivalField, 1);
        if (_saveCommon) {
            // Aligned with the inputs, under no label of its own.
            auto* box = new QWidget(_view);
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(120, 0, 0, 0);
            line->addWidget(_saveCommon);
            line->addStretch(1);
            second->addWidget(box, 1);
        } else {
            second->addStretch(1);
        }
        column->addLayout(first);
        column->addLayout(second);
        _rows = {first, second};
    }
    column->addWidget(_note);
    refreshView();
    placeRows();
}

void ExternalTaskCycleFields::refreshView() {
    if (!_c || !_view)
        return;
    const TaskVo& task = _c->task();
    if (_unitBox->currentText() != _c->unit())
        _unitBox->setCurrentText(_c->unit());
    if (_config.mobile)
        _unitBox->setObjectName(QStringLiteral("external-cycle-unit-") + _c->unit());
    _unitBox->setToolTip(_c->rounded() ? QStringLiteral("换算显示已舍入，未编辑时保留原周期") : QString());
    _arrival->setText(ExternalCycleValue::dateMinute(task.planTime));
    if (_saveCommon) {
        const bool on = task.updateCommonCycle.value_or(true);
        if (_saveCommon->isChecked() != on) {
            const QSignalBlocker quiet(_saveCommon);
            _saveCommon->setChecked(on);
        }
    }
    const QString note = _config.editing ? QStringLiteral("仅修改本单，常用周期保持原值") : _c->message();
    _note->setText(note);
    _note->setVisible(!note.isEmpty());
    _error->setText(_errorText);
    _error->setVisible(!_errorText.isEmpty());
}

void ExternalTaskCycleFields::placeRows() {
    const QBoxLayout::Direction direction = width() >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    for (QBoxLayout* row : _rows)
        row->setDirection(direction);
}

void ExternalTaskCycleFields::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRows();
}
