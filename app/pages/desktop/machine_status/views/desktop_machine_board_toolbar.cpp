#include "pages/desktop/machine_status/views/desktop_machine_board_toolbar.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <cmath>

namespace {

const QString desktopMachineBoardToolbarPrimary = QStringLiteral(
    "QPushButton{background:#3780F4;color:white;border:none;border-radius:4px;padding:5px 12px;}"
    "QPushButton:disabled{background:#A9C6F8;}");

}  // namespace

DesktopMachineBoardToolbar::DesktopMachineBoardToolbar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktopMachineBoardToolbar"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);

    // The left part never wraps; it scrolls sideways when the window is narrow.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    auto* left = new QWidget(scroll);
    auto* leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(left);
    outer->addWidget(scroll, 1);

    _production = new QWidget(left);
    auto* prod = new QHBoxLayout(_production);
    prod->setContentsMargins(0, 0, 0, 0);
    prod->setSpacing(6);
    for (const char* key : {"machine-status-edit-layout-button", "machine-status-event-button",
                            "machine-status-event-list-button", "machine-status-tag-reconciliation-button",
                            "machine-status-shelf-layer-button", "machine-status-unassigned-tasks-button",
                            "machine-status-unassigned-tags-button", "machine-status-refresh-button"})
        addButton(prod, QString::fromLatin1(key));
    _query = new QLineEdit(_production);
    _query->setObjectName(QStringLiteral("machine-status-global-query-input"));
    _query->setFixedWidth(285);
    _query->setPlaceholderText(QStringLiteral("查询产品/节点/零件，空格多条件"));
    _query->setClearButtonEnabled(true);
    // Every keystroke's text goes to the board as typed.
    connect(_query, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (_onQuery)
            _onQuery(text);
    });
    connect(_query, &QLineEdit::returnPressed, _query, &QLineEdit::clearFocus);
    prod->addWidget(_query);
    prod->addStretch(1);
    leftRow->addWidget(_production);

    _edit = new QWidget(left);
    auto* edit = new QHBoxLayout(_edit);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->setSpacing(6);
    addButton(edit, QStringLiteral("machine-status-save-layout-button"), true);
    addButton(edit, QStringLiteral("machine-status-exit-edit-button"));
    addGroup(edit, QStringLiteral("machine-command-menu"), QStringLiteral("machine-command-add"),
             {u"machine-command-edit"_qs, u"machine-command-disable"_qs, u"machine-command-add-type"_qs,
              u"machine-command-edit-type"_qs});
    addGroup(edit, QStringLiteral("shelf-command-menu"), QStringLiteral("shelf-command-add"),
             {u"shelf-command-edit"_qs, u"shelf-command-disable"_qs, u"shelf-command-layer"_qs});
    addGroup(edit, QStringLiteral("shelf-group-command-menu"), QStringLiteral("shelf-group-command-add"),
             {u"shelf-group-command-edit"_qs, u"shelf-group-command-disable"_qs});
    addGroup(edit, QStringLiteral("region-command-menu"), QStringLiteral("region-command-add"),
             {u"region-command-edit"_qs, u"region-command-delete"_qs});
    auto* settings = new QToolButton(_edit);
    settings->setObjectName(QStringLiteral("canvas-settings-menu"));
    settings->setPopupMode(QToolButton::InstantPopup);
    _settingsMenu = new QMenu(settings);
    settings->setMenu(_settingsMenu);
    buildSettings();
    _buttons.insert(settings->objectName(), settings);
    edit->addWidget(settings);
    edit->addStretch(1);
    leftRow->addWidget(_edit);

    auto* right = new QHBoxLayout;
    right->setSpacing(6);
    addButton(right, QStringLiteral("machine-status-schedule-button"));
    _zoom = new QLineEdit(this);
    _zoom->setObjectName(QStringLiteral("machine-status-canvas-zoom-input"));
    _zoom->setFixedWidth(72);
    _zoom->setAlignment(Qt::AlignCenter);
    _zoom->setToolTip(QStringLiteral("画布缩放比例"));
    _zoom->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.%]*")), _zoom));
    _zoom->addAction(new QAction(QStringLiteral("%"), _zoom), QLineEdit::TrailingPosition);
    _zoom->installEventFilter(this);
    connect(_zoom, &QLineEdit::returnPressed, _zoom, &QLineEdit::clearFocus);
    right->addWidget(_zoom);
    addButton(right, QStringLiteral("machine-status-fullscreen-button"));
    outer->addLayout(right);
}

QAbstractButton* DesktopMachineBoardToolbar::addButton(QHBoxLayout* row, const QString& key, bool primary) {
    auto* b = new QPushButton(row->parentWidget() ? row->parentWidget() : this);
    b->setObjectName(key);
    if (primary)
        b->setStyleSheet(desktopMachineBoardToolbarPrimary);
    connect(b, &QPushButton::clicked, this, [this, key] { raise(key); });
    _buttons.insert(key, b);
    row->addWidget(b);
    return b;
}

QToolButton* DesktopMachineBoardToolbar::addGroup(QHBoxLayout* row, const QString& key,
                                                  const QString& mainKey, const QStringList& itemKeys) {
    addButton(row, mainKey);
    auto* more = new QToolButton(row->parentWidget());
    more->setObjectName(key);
    more->setText(QStringLiteral("更多"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    for (const QString& item : itemKeys) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(item);
        connect(action, &QAction::triggered, this, [this, item] { raise(item); });
        _items.insert(item, action);
    }
    more->setMenu(menu);
    _buttons.insert(key, more);
    row->addWidget(more);
    return more;
}

void DesktopMachineBoardToolbar::buildSettings() {
    auto* panel = new QWidget(_settingsMenu);
    panel->setFixedWidth(220);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 10, 12, 10);
    const auto sizeRow = [&](const QString& label, double min, double max, bool width) {
        auto* row = new QHBoxLayout;
        auto* text = new QLabel(label, panel);
        text->setFixedWidth(48);
        auto* box = new QDoubleSpinBox(panel);
        box->setObjectName(width ? QStringLiteral("machine-status-canvas-width-input")
                                 : QStringLiteral("machine-status-canvas-height-input"));
        box->setDecimals(0);
        box->setRange(min, max);
        box->setSingleStep(100);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setKeyboardTracking(false);
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, width](double v) {
            if (!_onCanvasSize)
                return;
            if (width && v != _layout.canvasWidth)
                _onCanvasSize(v, std::nullopt);
            else if (!width && v != _layout.canvasHeight)
                _onCanvasSize(std::nullopt, v);
        });
        row->addWidget(text);
        row->addWidget(box, 1);
        column->addLayout(row);
        return box;
    };
    _width = sizeRow(QStringLiteral("画布宽"), 800, 6000, true);
    _height = sizeRow(QStringLiteral("画布高"), 480, 4000, false);
    _gate = new QPushButton(panel);
    _gate->setObjectName(QStringLiteral("machine-status-gate-button"));
    connect(_gate, &QPushButton::clicked, this,
            [this] { raise(QStringLiteral("machine-status-gate-button")); });
    column->addWidget(_gate);
    auto* action = new QWidgetAction(_settingsMenu);
    action->setDefaultWidget(panel);
    _settingsMenu->addAction(action);
}

void DesktopMachineBoardToolbar::raise(const QString& key) {
    if (const auto it = _actions.constFind(key); it != _actions.constEnd() && *it)
        (*it)();
}

void DesktopMachineBoardToolbar::update(const MachineStatusBoardState& state,
                                        const DesktopMachineBoardToolbarFlags& flags, double scale) {
    const bool editing = state.isEditing();
    _production->setVisible(!editing);
    _edit->setVisible(editing);
    for (const DesktopMachineBoardControl& c : desktopMachineBoardControls(state, flags)) {
        if (QAbstractButton* b = _buttons.value(c.key)) {
            b->setText(c.text);
            b->setVisible(c.visible);
            b->setEnabled(c.enabled);
        } else if (QAction* a = _items.value(c.key)) {
            a->setText(c.text);
            a->setEnabled(c.enabled);
        } else if (c.key == u"machine-status-global-query-input") {
            _query->setVisible(c.visible);
        } else if (c.key == u"machine-status-canvas-zoom-input") {
            _zoom->setVisible(c.visible);
        }
    }
    if (_query->text() != state.globalQuery()) {
        const QSignalBlocker block(_query);
        _query->setText(state.globalQuery());
        _query->setCursorPosition(static_cast<int>(_query->text().size()));
    }
    const QString zoomText = machineStatusZoomText(scale);
    if ((std::abs(scale - _scale) > 0.0001 || _zoom->text().isEmpty()) && !_zoom->hasFocus() &&
        _zoom->text() != zoomText) {
        _zoom->setText(zoomText);
        _zoom->setCursorPosition(static_cast<int>(zoomText.size()));
    }
    _scale = scale;
    _layout = state.areaLayout();
    _saving = state.isSaving();
    {
        const QSignalBlocker bw(_width), bh(_height);
        _width->setValue(_layout.canvasWidth);
        _height->setValue(_layout.canvasHeight);
    }
    const QString gate = _gateText ? _gateText(_layout.gateDirection) : QString();
    _gate->setText(QStringLiteral("门向    ") + (gate.isEmpty() ? _layout.gateDirection : gate));
    _gate->setEnabled(!_saving);
}

void DesktopMachineBoardToolbar::commitZoom() {
    const std::optional<double> value = machineStatusParseZoomText(_zoom->text());
    if (value && _onZoom)
        _onZoom(*value);  // the page answers with update() and the clamped scale
    _zoom->setText(machineStatusZoomText(_scale));
    _zoom->setCursorPosition(static_cast<int>(_zoom->text().size()));
}

bool DesktopMachineBoardToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _zoom && event->type() == QEvent::FocusOut)
        commitZoom();
    return QWidget::eventFilter(watched, event);
}
