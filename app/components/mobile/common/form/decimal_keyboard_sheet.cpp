#include "components/mobile/common/form/decimal_keyboard_sheet.h"

#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char kDecimalKeyboardSheetStyle[] = R"(
DecimalKeyboardSheet { background: #EEF2F7; }
QLineEdit#decimalKeyboardDisplay { background: white; border: none; font-size: 30px; min-height: 48px; max-height: 48px; }
QPushButton { background: white; border: none; border-radius: 6px; font-size: 18px; color: #303133; min-height: 46px; }
QPushButton:pressed { background: #DCE3EC; }
QPushButton:disabled { background: #DADADA; color: #A0A0A0; }
QPushButton#decimalKey_confirm { background: #27AE60; color: white; }
QPushButton#decimalKey_confirm:pressed { background: #1E8449; }
)";

}  // namespace

DecimalKeyboardSheet::DecimalKeyboardSheet(Config config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _editor(config.initialValue, config.selectAll, config.allowDecimal), _clock(clock) {
    setObjectName(QStringLiteral("decimalKeyboardSheet"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(kDecimalKeyboardSheetStyle));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 6, 6);
    column->setSpacing(0);
    _display = new QLineEdit(this);
    _display->setObjectName(QStringLiteral("decimalKeyboardDisplay"));
    _display->setReadOnly(true);
    _display->setAlignment(Qt::AlignCenter);
    _display->setPlaceholderText(config.placeholder);
    _display->installEventFilter(this);
    column->addWidget(_display);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(6, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    const std::vector<std::vector<std::pair<QString, QString>>> rows = {
        {{QStringLiteral("清空"), QStringLiteral("清空")},
         {QStringLiteral("-"), QStringLiteral("-")},
         {QStringLiteral("÷"), QStringLiteral("÷")},
         {QStringLiteral("delete"), QStringLiteral("⌫")}},
        {{QStringLiteral("1"), QStringLiteral("1")},
         {QStringLiteral("2"), QStringLiteral("2")},
         {QStringLiteral("3"), QStringLiteral("3")},
         {QStringLiteral("×"), QStringLiteral("×")}},
        {{QStringLiteral("4"), QStringLiteral("4")},
         {QStringLiteral("5"), QStringLiteral("5")},
         {QStringLiteral("6"), QStringLiteral("6")},
         {QStringLiteral("+"), QStringLiteral("+")}},
        {{QStringLiteral("7"), QStringLiteral("7")},
         {QStringLiteral("8"), QStringLiteral("8")},
         {QStringLiteral("9"), QStringLiteral("9")}},
        {{QStringLiteral("close"), QStringLiteral("⌨")},
         {QStringLiteral("0"), QStringLiteral("0")},
         {QStringLiteral("."), QStringLiteral(".")}},
    };
    grid->addItem(new QSpacerItem(0, 6), 0, 0);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            grid->addWidget(addKey(rows[r][c].first, rows[r][c].second), static_cast<int>(r) + 1,
                            static_cast<int>(c));
    QPushButton* confirm = addKey(QStringLiteral("confirm"), QStringLiteral("确定"));
    confirm->setMinimumHeight(98);
    confirm->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    grid->addWidget(confirm, 4, 3, 2, 1);
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    key(QStringLiteral("."))->setEnabled(_editor.allowDecimal());

    connect(_display, &QLineEdit::selectionChanged, this, &DecimalKeyboardSheet::readSelection);
    connect(_display, &QLineEdit::cursorPositionChanged, this, &DecimalKeyboardSheet::readSelection);
    showEditor();
}

QPushButton* DecimalKeyboardSheet::addKey(const QString& name, const QString& label) {
    auto* button = new QPushButton(label, this);
    button->setObjectName(QStringLiteral("decimalKey_") + name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(button, &QPushButton::clicked, this, [this, name] { pressed(name); });
    return button;
}

QPushButton* DecimalKeyboardSheet::key(const QString& label) const {
    return findChild<QPushButton*>(QStringLiteral("decimalKey_") + label, Qt::FindDirectChildrenOnly);
}

void DecimalKeyboardSheet::pressed(const QString& name) {
    if (name == u"confirm") {
        submit();
        return;
    }
    if (name == u"close") {
        Q_EMIT closeRequested();
        return;
    }
    if (name == u"delete")
        _editor.deleteBackward();
    else if (name == u"清空")
        _editor.clear();
    else if (name.size() == 1 && DecimalKeyboardEditor::isOperator(name.front()))
        _editor.inputOperator(name);
    else
        _editor.input(name);
    showEditor();
}

void DecimalKeyboardSheet::submit() {
    if (_editor.text().isEmpty()) {
        Q_EMIT confirmed(std::nullopt);
        return;
    }
    try {
        const Decimal value = evaluateDecimalExpression(_editor.text());
        Q_EMIT confirmed(value);
    } catch (const TarnoError&) {
        // The failure's own text names it for developers; the user sees one word.
        InfoUtils::info(QStringLiteral("数值错误"), InfoAlignment::center);
    }
}

void DecimalKeyboardSheet::showEditor() {
    _showing = true;
    if (_display->text() != _editor.text())
        _display->setText(_editor.text());
    if (_editor.hasSelection())
        _display->setSelection(_editor.selectionStart(), _editor.selectionEnd() - _editor.selectionStart());
    else
        _display->setCursorPosition(_editor.selectionEnd());
    _showing = false;
}

void DecimalKeyboardSheet::readSelection() {
    if (_showing)
        return;
    if (_display->hasSelectedText()) {
        const int start = _display->selectionStart();
        _editor.setSelection(start, start + static_cast<int>(_display->selectedText().size()));
    } else {
        const int cursor = _display->cursorPosition();
        _editor.setSelection(cursor, cursor);
    }
}

bool DecimalKeyboardSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _display && event->type() == QEvent::MouseButtonRelease)
        displayTapped();
    return QWidget::eventFilter(watched, event);
}

void DecimalKeyboardSheet::displayTapped() {
    const qint64 now = _clock.elapsedMs();
    const bool doubleTap = _lastTapMs && now - *_lastTapMs <= kDoubleTapMs;
    _lastTapMs = now;
    // After the line edit has placed its cursor for this tap.
    QPointer<DecimalKeyboardSheet> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, doubleTap] {
            if (!self)
                return;
            self->readSelection();
            if (doubleTap)
                self->_editor.selectAll();
            else
                self->_editor.collapseSelection();
            self->showEditor();
        },
        Qt::QueuedConnection);
}
