#include "components/desktop/common/select_box.h"

#include "components/desktop/common/control_popup.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One row of the list: the item's own view or its label on one line, ellipsized, with the
// whole label as tooltip. Clicking chooses it.
class SelectBoxRow : public QLabel {
public:
    SelectBoxRow(const SelectBoxItem& item, int height, std::function<void()> onClick, QWidget* parent)
        : QLabel(parent), _onClick(std::move(onClick)) {
        setFixedHeight(height);
        setObjectName(QStringLiteral("selectBoxRow"));
        setProperty("selected", item.selected);
        setContentsMargins(10, 0, 10, 0);
        if (item.child) {
            auto* layout = new QHBoxLayout(this);
            layout->setContentsMargins(10, 0, 10, 0);
            layout->addWidget(item.child(this));
        } else {
            _label = item.label;
            setToolTip(item.label);
        }
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (!_label.isNull())
            setText(fontMetrics().elidedText(_label, Qt::ElideRight, contentsRect().width()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

private:
    QString _label;
    std::function<void()> _onClick;
};

QString selectBoxTagText(const SelectBoxConfig& config, const QVariant& value) {
    if (config.tagLabel) {
        QString text = config.tagLabel(value);
        if (!text.isNull())
            return text;
    }
    return value.toString();
}

}  // namespace

SelectBox::SelectBox(SelectBoxConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("selectBox"));
    _ws = new WorkspaceControlState(this, [this] { concealWorkspaceControl(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _field = new QWidget(this);
    _field->setObjectName(QStringLiteral("selectBoxField"));
    _field->setFixedHeight(34);
    _field->setAttribute(Qt::WA_StyledBackground);
    _field->setStyleSheet(
        QStringLiteral("#selectBoxField { background: white; border: 1px solid #D1D5DB; border-radius: 4px; }"
                       "#selectBoxField QLineEdit { background: transparent; }"));
    _fieldLayout = new QHBoxLayout(_field);
    _fieldLayout->setContentsMargins(0, 0, 0, 0);
    _fieldLayout->setSpacing(0);
    _tags = new QWidget(_field);
    _tags->setObjectName(QStringLiteral("selectBoxTags"));
    new QHBoxLayout(_tags);
    _tags->layout()->setContentsMargins(0, 0, 0, 0);
    _tags->layout()->setSpacing(0);
    _edit = new QLineEdit(_field);
    _edit->setObjectName(QStringLiteral("selectBoxEdit"));
    _edit->setTextMargins(10, 5, 6, 6);
    _edit->setFrame(false);
    _edit->installEventFilter(this);
    _suffixHost = new QWidget(_field);
    new QHBoxLayout(_suffixHost);
    _suffixHost->layout()->setContentsMargins(0, 0, 0, 0);
    _fieldLayout->addWidget(_tags);
    _fieldLayout->addWidget(_edit, 1);
    _fieldLayout->addWidget(_suffixHost);
    column->addWidget(_field);
    _errorLine = new QLabel(this);
    _errorLine->setObjectName(QStringLiteral("selectBoxError"));
    _errorLine->setFixedHeight(20);
    _errorLine->setStyleSheet(QStringLiteral("color: #C42B1C;"));
    column->addWidget(_errorLine);

    connect(_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        _userChanged = true;
        if (_config.onChanged)
            _config.onChanged(text, SelectBoxChangeReason::typed);
        if (_config.autovalidateMode == AutovalidateMode::onUserInteraction)
            validate();
    });
    connect(_edit, &QLineEdit::textChanged, this, [this] {
        rebuildRows();
        rebuildSuffix();
    });
    connect(_edit, &QLineEdit::returnPressed, this, [this] { onSubmitted(); });
    setConfig(_config);
}

SelectBox::~SelectBox() {
    _openTimer.reset();
    dismissOverlay(false);
    if (_appFilter)
        qApp->removeEventFilter(this);
}

void SelectBox::setConfig(SelectBoxConfig config) {
    const bool disabledNow = !config.enabled && _config.enabled;
    _config = std::move(config);
    if (disabledNow)
        _ws->invalidateWorkspaceControlRequests();
    _edit->setPlaceholderText(_config.placeholder);
    _edit->setReadOnly(!_config.editable);
    _edit->setEnabled(_config.enabled);
    _errorLine->setVisible(isForm());
    rebuildPrefix();
    rebuildSuffix();
    if (_config.autovalidateMode == AutovalidateMode::always)
        validate();
    if (listOpen()) {
        QPointer<SelectBox> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self || !self->listOpen() || !self->_config.itemsBuilder)
                    return;
                self->_items = self->_config.itemsBuilder();
                self->rebuildRows();
            },
            Qt::QueuedConnection);
    }
}

QString SelectBox::text() const {
    return _edit->text();
}

void SelectBox::setText(const QString& text) {
    if (_edit->text() != text)
        _edit->setText(text);
}

QList<SelectBoxItem> SelectBox::sortItems(const QString& text) const {
    return _config.sorter ? _config.sorter(text, _items) : select_box::defaultItemSorter(text, _items);
}

void SelectBox::showOverlay() {
    if (listOpen())
        return;
    QPointer<SelectBox> self(this);
    _openTimer = _clock.singleShot(std::chrono::milliseconds(20), [self] {
        if (!self || !self->_ws->controlInteractive() || self->listOpen() || !self->_edit->hasFocus())
            return;
        self->insertOverlay();
        if (self->_config.onOverlayVisibilityChanged)
            self->_config.onOverlayVisibilityChanged(self->listOpen());
    });
}

void SelectBox::insertOverlay() {
    if (!_ws->controlInteractive() || !_config.enabled)
        return;
    _items = _config.itemsBuilder ? _config.itemsBuilder() : QList<SelectBoxItem>();
    auto* panel = new QFrame();
    panel->setObjectName(QStringLiteral("selectBoxList"));
    panel->setStyleSheet(
        QStringLiteral("#selectBoxList { background: rgba(249,249,249,0.96); border: 1px solid #E5E5E5;"
                       " border-bottom-left-radius: 4px; border-bottom-right-radius: 4px; }"
                       "#selectBoxRow { border-radius: 4px; }"
                       "#selectBoxRow:hover { background: rgba(0,0,0,0.05); }"
                       "#selectBoxRow[selected=\"true\"] { background: #E6F0FD; color: #3780F4; }"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(panel);
    _scroll->setObjectName(QStringLiteral("selectBoxScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(_scroll);
    const bool form = isForm();
    _popup = std::make_unique<ControlPopup>(
        this, panel, [this, form](QWidget* field, QPoint& offset, QSize& size) {
            QWidget* host = ControlPopup::hostOf(field);
            const int top = field->mapTo(host, QPoint(0, 0)).y();
            const int fieldHeight = form ? field->height() : _field->height();
            const int maxHeight = select_box::listMaxHeight(host->height(), 0, top, fieldHeight);
            offset = QPoint(0, qRound(select_box::listOffsetY(fieldHeight, form)));
            const int rows = _localItems.isEmpty() ? 1 : int(_localItems.size());
            size = QSize(field->width(), select_box::listHeight(rows, _config.itemHeight, maxHeight));
        });
    if (!_appFilter) {
        qApp->installEventFilter(this);
        _appFilter = true;
    }
    rebuildRows();
}

void SelectBox::dismissOverlay(bool notify) {
    for (SelectBoxItem& item : _localItems)
        item.highlighted = false;
    const bool wasOpen = _popup != nullptr;
    if (_popup) {
        _popup.reset();
        _scroll.clear();
    }
    if (_appFilter) {
        qApp->removeEventFilter(this);
        _appFilter = false;
    }
    // Told once per list: a choice that closes the list and then drops the focus is one close.
    if (notify && wasOpen && _config.onOverlayVisibilityChanged)
        _config.onOverlayVisibilityChanged(false);
}

bool SelectBox::listOpen() const {
    return _popup != nullptr;
}
QWidget* SelectBox::listPanel() const {
    return _popup ? _popup->panel() : nullptr;
}
bool SelectBox::listPainted() const {
    return _popup && !_popup->suppressed() && _popup->panel()->isVisible();
}

int SelectBox::highlightIndex() const {
    for (int i = 0; i < _localItems.size(); ++i)
        if (_localItems[i].highlighted)
            return i;
    return -1;
}

void SelectBox::rebuildRows() {
    if (!_popup)
        return;
    const QString text = _edit->text();
    QList<SelectBoxItem> controls = _config.controlItems ? _config.controlItems() : QList<SelectBoxItem>();
    const int keep = highlightIndex();
    _localItems = select_box::shownRows(sortItems(text), _config.maxItems, controls);
    if (keep >= 0 && keep < _localItems.size())
        _localItems[keep].highlighted = true;
    auto* content = new QWidget();
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 4);
    rows->setSpacing(0);
    const int rowHeight = _config.itemHeight;
    if (_localItems.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("无结果"), content);
        none->setObjectName(QStringLiteral("selectBoxNoResults"));
        none->setFixedHeight(rowHeight);
        none->setContentsMargins(10, 0, 10, 0);
        rows->addWidget(none);
    }
    for (int i = 0; i < _localItems.size(); ++i) {
        QPointer<SelectBox> self(this);
        rows->addWidget(new SelectBoxRow(
            _localItems[i], rowHeight,
            [self, i] {
                if (self)
                    QMetaObject::invokeMethod(
                        self,
                        [self, i] {
                            if (self)
                                self->clickRow(i);
                        },
                        Qt::QueuedConnection);
            },
            content));
    }
    rows->addStretch(1);
    ControlPopup::keepFocusOut(content);
    _scroll->setWidget(content);
    _popup->setSuppressed(!_config.showWhenEmpty && text.isEmpty());
    _popup->reposition();
}

void SelectBox::setHighlight(int index) {
    for (SelectBoxItem& item : _localItems)
        item.highlighted = false;
    if (index >= 0 && index < _localItems.size())
        _localItems[index].highlighted = true;
    scrollToHighlight(index);
}

void SelectBox::scrollToHighlight(int index) {
    if (!_scroll || index < 0)
        return;
    auto* anim = new QPropertyAnimation(_scroll->verticalScrollBar(), "value", _scroll);
    anim->setDuration(100);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    anim->setEndValue(index * _config.itemHeight);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void SelectBox::clickRow(int index) {
    if (index < 0 || index >= _localItems.size())
        return;
    const SelectBoxItem item = _localItems[index];
    const QString typed = _edit->text();
    if (item.action)
        startAction(item, typed, true);
    if (item.value) {
        if (!_config.multiple) {
            _edit->setText(item.label);
            _edit->setCursorPosition(int(item.label.size()));
        }
        if (_config.onSelected)
            _config.onSelected(item);
        if (_config.onChanged)
            _config.onChanged(item.label, SelectBoxChangeReason::chosen);
    }
    if (!_config.multiple) {
        dismissOverlay(true);
        _edit->clearFocus();
    }
}

void SelectBox::onSubmitted() {
    const int index = highlightIndex();
    if (index < 0)
        return;
    const SelectBoxItem item = _localItems[index];
    if (item.selected)
        return;
    const QString typed = _edit->text();
    if (item.action)
        startAction(item, typed, false);
    if (!item.value)
        return;
    _edit->setText(item.label);
    if (_config.onSelected)
        _config.onSelected(item);
    if (_config.onChanged)
        _config.onChanged(_edit->text(), SelectBoxChangeReason::chosen);
}

void SelectBox::startAction(const SelectBoxItem& item, const QString& typed, bool byClick) {
    std::function<bool()> valid = _ws->captureControlRequest();
    QPointer<SelectBox> self(this);
    SelectBoxItem::Action action = item.action;
    auto run = [](QPointer<SelectBox> self, std::function<bool()> valid, SelectBoxItem::Action action,
                  QString typed, bool byClick) -> QCoro::Task<> {
        std::optional<SelectBoxActionResult> result;
        try {
            auto task = action(typed);
            result = co_await std::move(task);
        } catch (const WorkspaceDialogUnavailable&) {
            co_return;
        }
        if (!self || !valid() || !result)
            co_return;
        SelectBoxItem chosen;
        chosen.value = result->value;
        chosen.label = byClick && !result->recordName.isEmpty() ? result->recordName : typed;
        if (byClick) {
            if (!self->_config.multiple)
                self->_edit->setText(chosen.label);
        } else {
            self->_edit->setText(typed);
        }
        if (self->_config.onSelected)
            self->_config.onSelected(chosen);
        if (self && self->_config.onChanged)
            self->_config.onChanged(chosen.label, SelectBoxChangeReason::chosen);
        if (self && byClick && self->_config.multiple && self->listOpen() && self->_config.itemsBuilder) {
            self->_items = self->_config.itemsBuilder();
            self->rebuildRows();
        }
    };
    startDetached(run(self, std::move(valid), std::move(action), typed, byClick));
}

void SelectBox::rebuildPrefix() {
    QLayout* layout = _tags->layout();
    while (QLayoutItem* it = layout->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    if (!_config.multiple || _config.values.isEmpty()) {
        _tags->hide();
        return;
    }
    _tags->show();
    _tags->setMaximumWidth(std::max(0, width() - 72));
    static_cast<QHBoxLayout*>(layout)->setContentsMargins(8, 0, 4, 0);
    const select_box::TagPlan plan = select_box::tagPlan(int(_config.values.size()), _config.maxTags);
    auto addTag = [&](const QString& text, std::optional<QVariant> value) {
        auto* tag = new QFrame(_tags);
        tag->setObjectName(value ? QStringLiteral("selectBoxTag") : QStringLiteral("selectBoxCountTag"));
        tag->setStyleSheet(
            QStringLiteral("QFrame { background: #F4F4F5; border: 1px solid #D0D0D0; border-radius: 4px; }"
                           "QLabel, QToolButton { border: none; color: #616161; font-size: 12px; }"));
        auto* row = new QHBoxLayout(tag);
        row->setContentsMargins(6, 3, 6, 3);
        row->setSpacing(4);
        row->addWidget(new QLabel(text, tag));
        if (value) {
            auto* del = new QToolButton(tag);
            del->setObjectName(QStringLiteral("selectBoxTagDelete"));
            del->setText(QStringLiteral("×"));
            del->setFixedSize(10, 10);
            del->setCursor(Qt::PointingHandCursor);
            del->setFocusPolicy(Qt::NoFocus);
            QVariant v = *value;
            connect(del, &QToolButton::clicked, this, [this, v] {
                if (!listOpen())
                    _edit->clearFocus();
                if (_config.onValueDeleted)
                    _config.onValueDeleted(v);
            });
            row->addWidget(del);
        }
        layout->addWidget(tag);
        layout->addItem(new QSpacerItem(4, 0, QSizePolicy::Fixed));
    };
    for (int i = 0; i < plan.shown; ++i)
        addTag(selectBoxTagText(_config, _config.values[i]), _config.values[i]);
    if (!plan.countText.isEmpty())
        addTag(plan.countText, std::nullopt);
}

void SelectBox::rebuildSuffix() {
    QLayout* layout = _suffixHost->layout();
    while (QLayoutItem* it = layout->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    if (_config.suffix) {
        layout->addWidget(_config.suffix(_suffixHost));
        return;
    }
    if (_config.clearButtonEnabled && !_edit->text().isEmpty()) {
        auto* clear = new QToolButton(_suffixHost);
        clear->setObjectName(QStringLiteral("selectBoxClear"));
        clear->setText(QStringLiteral("×"));
        clear->setFixedSize(13, 13);
        clear->setFocusPolicy(Qt::NoFocus);
        clear->setAutoRaise(true);
        connect(clear, &QToolButton::clicked, this, [this] {
            _edit->clear();
            if (_config.onChanged)
                _config.onChanged(QString(), SelectBoxChangeReason::cleared);
        });
        static_cast<QHBoxLayout*>(layout)->setContentsMargins(2, 0, 6, 0);
        layout->addWidget(clear);
    }
}

void SelectBox::validate() {
    if (!isForm())
        return;
    _error = _config.validator(_edit->text());
    _errorLine->setText(_error);
}

void SelectBox::concealWorkspaceControl() {
    _openTimer.reset();
    dismissOverlay(false);
    if (_edit->hasFocus())
        _edit->clearFocus();
}

void SelectBox::onFocusChanged(bool focused) {
    if (focused) {
        showOverlay();
        return;
    }
    _openTimer.reset();
    if (_ws->controlInteractive())
        dismissOverlay(true);
    else
        dismissOverlay(false);
    if (_config.autovalidateMode == AutovalidateMode::onUnfocus)
        validate();
}

bool SelectBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit) {
        switch (event->type()) {
            case QEvent::FocusIn:
                onFocusChanged(true);
                break;
            case QEvent::FocusOut: {
                auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                    onFocusChanged(false);
                break;
            }
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Escape) {
                    _openTimer.reset();
                    dismissOverlay(true);
                    return true;
                }
                if (_localItems.isEmpty())
                    break;
                if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                    setHighlight(select_box::nextHighlight(highlightIndex(), int(_localItems.size()),
                                                           key->key() == Qt::Key_Down));
                    return true;
                }
                break;
            }
            default:
                break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (_popup && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        QWidget* panel = _popup->panel();
        if (!watched->isWindowType())  // one look per press: at the window that receives it
            return QWidget::eventFilter(watched, event);
        if (panel->isVisible() && panel->rect().contains(panel->mapFromGlobal(global)))
            return QWidget::eventFilter(watched, event);
        const bool onField = rect().contains(mapFromGlobal(global));
        dismissOverlay(true);
        if (onField)
            showOverlay();
        else
            _edit->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void SelectBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() == _lastWidth)
        return;
    _lastWidth = width();
    if (_config.multiple)
        _tags->setMaximumWidth(std::max(0, width() - 72));
    if (!listOpen())
        return;
    QPointer<SelectBox> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->listOpen())
                return;
            self->dismissOverlay(false);
            self->showOverlay();
        },
        Qt::QueuedConnection);
}
