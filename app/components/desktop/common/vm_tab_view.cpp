#include "components/desktop/common/vm_tab_view.h"

#include "components/desktop/common/dialog_chrome.h"
#include "utils/app_clock.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tab_view {

double preferredTabWidth(double stripWidth, int tabCount) {
    if (tabCount <= 0)
        return kMaxTabWidth;
    return std::clamp(stripWidth / tabCount, double(kMinTabWidth), double(kMaxTabWidth));
}

bool overflows(double preferredWidth, int tabCount, double stripWidth) {
    return preferredWidth * tabCount > stripWidth;
}

bool dividerVisible(int afterTab, int currentIndex) {
    return afterTab != currentIndex - 1 && afterTab != currentIndex;
}

std::optional<int> shortcutTarget(int digit, int tabCount) {
    if (digit == 9)
        return tabCount > 0 ? std::optional<int>(tabCount - 1) : std::nullopt;
    if (digit >= 1 && digit <= 8 && digit - 1 < tabCount)
        return digit - 1;
    return std::nullopt;
}

double scrollToShow(int index, double share, double viewportWidth, double offset) {
    const double left = index * share;
    const double right = left + share;
    if (right > offset + viewportWidth)
        return right - viewportWidth;
    if (left < offset)
        return left;
    return offset;
}

int dropIndex(const QList<double>& tabCentres, double dropX) {
    return int(std::count_if(tabCentres.begin(), tabCentres.end(), [dropX](double c) { return c < dropX; }));
}

}  // namespace tab_view

// ---- VMTabView -------------------------------------------------------------------------

VMTabView::VMTabView(VMTabViewConfig config, AppClock& clock, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock) {
    setObjectName(QStringLiteral("vmTabView"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _body = new QStackedWidget(this);
    column->addWidget(_body, 1);
    _strip = new QFrame(this);
    _strip->setObjectName(QStringLiteral("vmTabStrip"));
    _strip->setFixedHeight(34);
    _strip->setStyleSheet(
        QStringLiteral("#vmTabStrip { background: white; border-top: 1px solid #E5E7EB; }"
                       "QPushButton[tab=\"true\"] { border: none; padding: 0 12px; }"
                       "QPushButton[selected=\"true\"] { background: #EEF4FE; color: #3780F4; }"));
    _stripRow = new QHBoxLayout(_strip);
    _stripRow->setContentsMargins(20, 0, 20, 0);
    _stripRow->setSpacing(0);
    column->addWidget(_strip);
    rebuildStrip();
    rebuildBody();
}

VMTabView::~VMTabView() = default;

void VMTabView::setConfig(VMTabViewConfig config) {
    const bool indexChanged = config.currentIndex != _config.currentIndex;
    _config = std::move(config);
    rebuildStrip();
    rebuildBody();
    if (indexChanged && isVisible() && _config.currentIndex >= 0 &&
        _config.currentIndex < _config.tabs.size()) {
        QScrollBar* bar = _scroll->horizontalScrollBar();
        bar->setValue(int(tab_view::scrollToShow(_config.currentIndex, _preferred,
                                                 _scroll->viewport()->width(), bar->value())));
    }
}

void VMTabView::rebuildStrip() {
    while (QLayoutItem* it = _stripRow->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    _buttons.clear();
    _dividers.clear();
    if (_config.header) {
        _stripRow->addWidget(_config.header(_strip));
        _stripRow->addSpacing(8);
    }
    _backward = new QToolButton(_strip);
    _backward->setObjectName(QStringLiteral("vmTabBackward"));
    _backward->setText(QStringLiteral("‹"));
    _backward->setFixedSize(32, 28);
    _backward->setAutoRaise(true);
    connect(_backward, &QToolButton::clicked, this, [this] { scrollBy(-1); });
    _stripRow->addWidget(_backward);
    _scroll = new QScrollArea(_strip);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->installEventFilter(this);
    _scroll->installEventFilter(this);
    _tabsHost = new QWidget(_scroll);
    auto* row = new QHBoxLayout(_tabsHost);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < _config.tabs.size(); ++i) {
        auto* tab = new QPushButton(_config.tabs[i].label, _tabsHost);
        tab->setObjectName(QStringLiteral("vmTab"));
        tab->setProperty("tab", true);
        tab->setProperty("selected", i == _config.currentIndex);
        tab->setFixedHeight(34);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->installEventFilter(this);
        row->addWidget(tab);
        _buttons.append(tab);
        auto* divider = new QFrame(_tabsHost);
        divider->setObjectName(QStringLiteral("vmTabDivider"));
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedHeight(18);
        divider->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
        divider->setVisible(tab_view::dividerVisible(i, _config.currentIndex));
        row->addWidget(divider);
        _dividers.append(divider);
    }
    row->addStretch(1);
    _scroll->setWidget(_tabsHost);
    _scroll->setWidgetResizable(true);
    _stripRow->addWidget(_scroll, 1);
    _forward = new QToolButton(_strip);
    _forward->setObjectName(QStringLiteral("vmTabForward"));
    _forward->setText(QStringLiteral("›"));
    _forward->setFixedSize(32, 28);
    _forward->setAutoRaise(true);
    connect(_forward, &QToolButton::clicked, this, [this] { scrollBy(1); });
    _stripRow->addWidget(_forward);
    if (_config.footer)
        _stripRow->addWidget(_config.footer(_strip));
    connect(_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutTabs(); });
    layoutTabs();
}

void VMTabView::layoutTabs() {
    // The room the tabs get: the strip less header, footer and the scroll buttons' slots.
    const double room = _scroll->width();
    const int n = int(_config.tabs.size());
    _preferred = tab_view::preferredTabWidth(room, n);
    const bool over = tab_view::overflows(_preferred, n, room);
    _backward->setVisible(over);
    _forward->setVisible(over);
    QScrollBar* bar = _scroll->horizontalScrollBar();
    _backward->setEnabled(bar->value() > bar->minimum());
    _forward->setEnabled(bar->value() < bar->maximum());
    _backward->setToolTip(_backward->isEnabled() ? QStringLiteral("向后滚动标签列表") : QString());
    _forward->setToolTip(_forward->isEnabled() ? QStringLiteral("向前滚动标签列表") : QString());
    for (QPushButton* tab : _buttons) {
        if (_config.tabWidthBehavior == TabWidthBehavior::equal)
            tab->setFixedWidth(int(std::lround(_lockedWidth.value_or(_preferred))));
        else
            tab->setMinimumWidth(0);
    }
}

void VMTabView::scrollBy(int shares) {
    QScrollBar* bar = _scroll->horizontalScrollBar();
    bar->setValue(bar->value() + int(std::lround(shares * _preferred)));
    layoutTabs();
}

void VMTabView::rebuildBody() {
    while (_body->count() > 0) {
        QWidget* w = _body->widget(0);
        _body->removeWidget(w);
        delete w;
    }
    if (_config.tabs.isEmpty()) {
        _body->addWidget(makeNoDataPlaceHolder(_body));
        return;
    }
    const int index = std::clamp(_config.currentIndex, 0, int(_config.tabs.size()) - 1);
    // Only the page shown is built.
    QWidget* page = _config.tabs[index].body ? _config.tabs[index].body(_body) : new QWidget(_body);
    _body->addWidget(page);
}

QWidget* VMTabView::currentBody() const {
    return _body->currentWidget();
}

void VMTabView::close(int index) {
    if (index < 0 || index >= _config.tabs.size() || !_config.tabs[index].onClose)
        return;
    const double width = _preferred;
    auto onClose = _config.tabs[index].onClose;
    onClose();
    // Keep the tabs' width for a second so the next tab slides under the pointer.
    _lockedWidth = width;
    QPointer<VMTabView> self(this);
    _closeTimer = _clock.singleShot(std::chrono::seconds(1), [self] {
        if (!self)
            return;
        self->_lockedWidth.reset();
        self->layoutTabs();
    });
    layoutTabs();
}

void VMTabView::dropTab(int from, double x) {
    QList<double> centres;
    for (QPushButton* tab : _buttons)
        centres.append(tab->geometry().center().x());
    const int to = tab_view::dropIndex(centres, x);
    if (to != from && to != from + 1 && _config.onReorder)
        _config.onReorder(from, to);
}

void VMTabView::keyPressEvent(QKeyEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int n = int(_config.tabs.size());
    if (event->key() == Qt::Key_W || event->key() == Qt::Key_F4) {
        if (n > 0)
            close(_config.currentIndex);
        return;
    }
    if (event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9) {
        if (auto target = tab_view::shortcutTarget(event->key() - Qt::Key_0, n); target && _config.onChanged)
            _config.onChanged(*target);
        return;
    }
    QWidget::keyPressEvent(event);
}

void VMTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTabs();
}

bool VMTabView::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    if (watched == _scroll && event->type() == QEvent::Resize)
        layoutTabs();
    if (watched == _scroll->viewport() && event->type() == QEvent::Wheel) {
        scrollBy(static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 1 : -1);
        return true;
    }
    const int index = int(_buttons.indexOf(qobject_cast<QPushButton*>(watched)));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                _dragFrom = index;
                if (_config.onChanged)
                    _config.onChanged(index);
            }
            return mouse->button() == Qt::MiddleButton;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::MiddleButton) {
                close(index);
                return true;
            }
            if (mouse->button() == Qt::LeftButton && _dragFrom >= 0) {
                const int from = std::exchange(_dragFrom, -1);
                const QPoint at = _buttons[index]->mapTo(_tabsHost, mouse->position().toPoint());
                if (!_buttons[from]->geometry().contains(at))
                    dropTab(from, at.x());
            }
            return false;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

// ---- VMTab ------------------------------------------------------------------------------

VMTab::VMTab(QStringList titles, int width, QList<QWidget*> children, QWidget* parent)
    : QWidget(parent), _width(width) {
    setObjectName(QStringLiteral("vmTabPanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _titleColumn = new QWidget(this);
    _titleColumn->setFixedWidth(width);
    new QVBoxLayout(_titleColumn);
    _titleColumn->layout()->setContentsMargins(0, 0, 0, 0);
    _titleColumn->layout()->setSpacing(5);
    row->addWidget(_titleColumn, 0, Qt::AlignTop);
    _bodies = new QStackedWidget(this);
    row->addWidget(_bodies, 1, Qt::AlignTop);
    rebuild(std::move(titles), std::move(children));
}

void VMTab::setChildren(QStringList titles, QList<QWidget*> children) {
    rebuild(std::move(titles), std::move(children));
}

void VMTab::rebuild(QStringList titles, QList<QWidget*> children) {
    QLayout* column = _titleColumn->layout();
    while (QLayoutItem* it = column->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    _titles.clear();
    while (_bodies->count() > 0) {
        QWidget* w = _bodies->widget(0);
        _bodies->removeWidget(w);
        delete w;
    }
    for (int i = 0; i < titles.size(); ++i) {
        auto* title = new QPushButton(titles[i], _titleColumn);
        title->setObjectName(QStringLiteral("vmTabTitle"));
        title->setFlat(true);
        connect(title, &QPushButton::clicked, this, [this, i] { select(i); });
        column->addWidget(title);
        _titles.append(title);
    }
    static_cast<QVBoxLayout*>(column)->addStretch(1);
    for (QWidget* child : children)
        _bodies->addWidget(child);
    if (_selected >= children.size())
        _selected = 0;
    select(_selected);
}

void VMTab::select(int index) {
    _selected = index;
    if (index < _bodies->count())
        _bodies->setCurrentIndex(index);
    for (int i = 0; i < _titles.size(); ++i)
        _titles[i]->setStyleSheet(
            i == index ? QStringLiteral("color: #3780F4; background: #EEF4FE; border-radius: 4px;")
                       : QStringLiteral("color: #1F2937; background: transparent;"));
}
