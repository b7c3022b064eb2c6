#include "components/desktop/customer_receivable/customer_account_filter_toolbar.h"

#include "components/common/customer_receivable/customer_account_mutation_coordinator.h"
#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/common/vm_date_picker.h"
#include "utils/app_clock.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>

namespace {

VMDatePicker2Config accountToolbarDateConfig(const std::optional<QString>& value,
                                             std::function<void(const std::optional<QString>&)> onChanged) {
    VMDatePicker2Config config;
    config.value = value.value_or(QString());
    config.onChanged = std::move(onChanged);
    return config;
}

}  // namespace

CustomerAccountFilterToolbar::CustomerAccountFilterToolbar(CustomerAccountFilterToolbarConfig config,
                                                           AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock), _coordinator(_config.coordinator) {
    setObjectName(QStringLiteral("customerAccountFilterToolbar"));
    setFixedHeight(46);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _row = new QWidget(this);
    outer->addWidget(_row);
    auto* layout = new QHBoxLayout(_row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    CustomerAccountTabState& state = *_config.tabState;
    layout->addWidget(new QLabel(QStringLiteral("业务起始日期"), _row));
    _startPicker = new VMDatePicker(toDatePickerConfig(accountToolbarDateConfig(
                                        state.dateStart, [this](const auto& d) { changeDateStart(d); })),
                                    clock, _row);
    _startPicker->setObjectName(QStringLiteral("customerAccountDateStart"));
    _startPicker->setFixedWidth(170);
    layout->addWidget(_startPicker);
    layout->addWidget(new QLabel(QStringLiteral("业务结束日期"), _row));
    _endPicker = new VMDatePicker(toDatePickerConfig(accountToolbarDateConfig(
                                      state.dateEnd, [this](const auto& d) { changeDateEnd(d); })),
                                  clock, _row);
    _endPicker->setObjectName(QStringLiteral("customerAccountDateEnd"));
    _endPicker->setFixedWidth(170);
    layout->addWidget(_endPicker);

    _codeBox = new QLineEdit(state.code, _row);
    _codeBox->setObjectName(QStringLiteral("customerAccountCode"));
    _codeBox->setPlaceholderText(QStringLiteral("输入单号"));
    _codeBox->setFixedWidth(220);
    connect(_codeBox, &QLineEdit::textEdited, this, [this](const QString& text) { changeCode(text); });
    connect(_codeBox, &QLineEdit::returnPressed, this, [this] { submitCode(); });
    layout->addWidget(_codeBox);

    DictionaryComboBoxConfig status;
    status.type = _config.statusDictionary;
    status.value = state.status;
    status.placeholder = QStringLiteral("状态：全部");
    status.clearable = true;
    status.dictionaries = _config.dictionaries;
    status.onChanged = [this](const std::optional<DictionaryVo>& entry) {
        changeStatus(entry ? std::optional<QString>(entry->value) : std::nullopt);
    };
    _statusBox = new DictionaryComboBox(std::move(status), _row);
    _statusBox->setObjectName(QStringLiteral("customerAccountStatus"));
    _statusBox->setFixedWidth(160);
    layout->addWidget(_statusBox);

    _resetButton = new QPushButton(QStringLiteral("重置"), _row);
    _resetButton->setObjectName(QStringLiteral("customerAccountReset"));
    _resetButton->setFixedHeight(34);
    connect(_resetButton, &QPushButton::clicked, this, [this] { reset(); });
    layout->addWidget(_resetButton);

    auto* ring = new QProgressBar(_row);
    ring->setObjectName(QStringLiteral("customerAccountLoading"));
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedSize(16, 16);
    _progress = ring;
    layout->addSpacing(8);
    layout->addWidget(_progress);
    layout->addStretch(1);

    _opacity = new QGraphicsOpacityEffect(_row);
    _row->setGraphicsEffect(_opacity);
    if (_coordinator)
        connect(_coordinator, &CustomerAccountMutationCoordinator::changed, this, [this] { refreshLook(); });
    refreshLook();
}

CustomerAccountFilterToolbar::~CustomerAccountFilterToolbar() = default;

void CustomerAccountFilterToolbar::setConfig(CustomerAccountFilterToolbarConfig config) {
    const bool wasLoading = _config.loading;
    _config = std::move(config);
    if (_codeBox->text() != _config.tabState->code)
        _codeBox->setText(_config.tabState->code);
    _startPicker->setConfig(toDatePickerConfig(accountToolbarDateConfig(
        _config.tabState->dateStart, [this](const auto& d) { changeDateStart(d); })));
    _endPicker->setConfig(toDatePickerConfig(
        accountToolbarDateConfig(_config.tabState->dateEnd, [this](const auto& d) { changeDateEnd(d); })));
    refreshLook();
    if (wasLoading && !_config.loading && _pendingSearch)
        scheduleSearch(std::chrono::milliseconds(0));
}

bool CustomerAccountFilterToolbar::locked() const {
    return _config.locked || (_coordinator && _coordinator->interactionLocked());
}

void CustomerAccountFilterToolbar::changeDateStart(const std::optional<QString>& date) {
    if (locked())
        return;
    _config.tabState->dateStart = date;
    scheduleSearch(std::chrono::milliseconds(0));
}

void CustomerAccountFilterToolbar::changeDateEnd(const std::optional<QString>& date) {
    if (locked())
        return;
    _config.tabState->dateEnd = date;
    scheduleSearch(std::chrono::milliseconds(0));
}

void CustomerAccountFilterToolbar::changeCode(const QString& code) {
    if (locked())
        return;
    _config.tabState->code = code;
    scheduleSearch(std::chrono::milliseconds(300));
}

void CustomerAccountFilterToolbar::submitCode() {
    searchNow();
}

void CustomerAccountFilterToolbar::changeStatus(const std::optional<QString>& status) {
    if (locked())
        return;
    _config.tabState->status = status;
    scheduleSearch(std::chrono::milliseconds(0));
}

void CustomerAccountFilterToolbar::reset() {
    if (locked() || _config.loading)
        return;
    _searchTimer.reset();
    ++_scheduleSerial;
    _pendingSearch = false;
    if (_config.onReset)
        _config.onReset();
}

void CustomerAccountFilterToolbar::scheduleSearch(std::chrono::milliseconds debounce) {
    _searchTimer.reset();
    _pendingSearch = true;
    const int serial = ++_scheduleSerial;
    QPointer<CustomerAccountFilterToolbar> self(this);
    // The search runs after the timer's own signal, so that it may schedule the next one.
    _searchTimer = _clock.singleShot(debounce, [self, serial] {
        QMetaObject::invokeMethod(
            self,
            [self, serial] {
                if (self && self->_scheduleSerial == serial)
                    self->dispatchSearch();
            },
            Qt::QueuedConnection);
    });
}

void CustomerAccountFilterToolbar::searchNow() {
    _searchTimer.reset();
    ++_scheduleSerial;
    _pendingSearch = true;
    dispatchSearch();
}

void CustomerAccountFilterToolbar::dispatchSearch() {
    if (locked()) {
        _pendingSearch = false;
        return;
    }
    if (_config.loading)
        return;
    _pendingSearch = false;
    if (_config.onSearch)
        _config.onSearch();
}

void CustomerAccountFilterToolbar::refreshLook() {
    const bool isLocked = locked();
    _row->setAttribute(Qt::WA_TransparentForMouseEvents, isLocked);
    _row->setAccessibleDescription(isLocked ? QStringLiteral("disabled") : QString());
    _opacity->setOpacity(isLocked ? 0.62 : 1.0);
    _codeBox->setEnabled(!isLocked);
    _resetButton->setEnabled(!_config.loading && !isLocked);
    _progress->setVisible(_config.loading);
}
