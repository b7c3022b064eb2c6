#include "pages/desktop/workbenches/expander.h"

#include "components/desktop/common/clock_tween.h"
#include "components/desktop/common/simple_inputs.h"
#include "model/sys/common_page.h"
#include "pages/desktop/workbenches/workbenches_logic.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/theme_provider.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <cmath>

namespace {

QToolButton* expanderToolButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

double expanderScreenHeight(const QWidget* w) {
    const QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableSize().height() : 1072;
}

}  // namespace

MyExpander::MyExpander(MyExpanderConfig config, QWidget* parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("my-expander-") + screenExpanderText(_config.screen).section(QLatin1Char('.'), 1));
    if (!_config.clock)
        _config.clock = &AppClock::system();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("my-expander-header"));
    _header->setFixedHeight(workbenches::kHeaderHeight);
    auto* row = new QHBoxLayout(_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Title, filters, refresh and a divider; scrolls sideways when wider than its room.
    auto* scroll = new QScrollArea(_header);
    scroll->setObjectName(QStringLiteral("my-expander-lead"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:transparent;}"));
    auto* lead = new QWidget(scroll);
    auto* leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(6);
    auto* title = new QLabel(_config.title + QStringLiteral("："), lead);
    title->setObjectName(QStringLiteral("my-expander-title"));
    title->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;font-size:15px;")
                             .arg(ThemeProvider::theme().accent.normal.name()));
    leadRow->addWidget(title);
    for (QWidget* action : std::as_const(_config.actions)) {
        action->setParent(lead);
        leadRow->addWidget(action);
    }
    leadRow->addSpacing(10);
    _refresh = new RefreshButton(_config.onRefresh, *_config.clock, QString(), lead);
    _refresh->setObjectName(QStringLiteral("my-expander-refresh"));
    leadRow->addWidget(_refresh);
    leadRow->addSpacing(10);
    auto* divider = new QFrame(lead);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#E4E7EC;"));
    divider->setMinimumWidth(20);
    leadRow->addWidget(divider, 1);
    scroll->setWidget(lead);
    row->addWidget(scroll, 1);

    if (_config.page) {
        if (!_config.constrained)
            row->addSpacing(10);
        _previous = expanderToolButton(QStringLiteral("my-expander-previous"), QStringLiteral("‹"), _header);
        connect(_previous, &QToolButton::clicked, this, [this] { startDetached(page(-1)); });
        row->addWidget(_previous);
        _range = new QLabel(_header);
        _range->setObjectName(QStringLiteral("my-expander-range"));
        _range->setStyleSheet(QStringLiteral("color:#95A5A6;"));
        row->addWidget(_range);
        _total = new QLabel(_header);
        _total->setObjectName(QStringLiteral("my-expander-total"));
        _total->setStyleSheet(QStringLiteral("font-weight:bold;"));
        row->addWidget(_total);
        _next = expanderToolButton(QStringLiteral("my-expander-next"), QStringLiteral("›"), _header);
        connect(_next, &QToolButton::clicked, this, [this] { startDetached(page(1)); });
        row->addWidget(_next);
        refreshPaging();
    }
    if (_config.constrained) {
        if (_config.trailing) {
            _config.trailing->setParent(_header);
            row->addWidget(_config.trailing);
        }
        if (_config.onClose) {
            _close = expanderToolButton(QStringLiteral("my-expander-close"), QStringLiteral("✕"), _header);
            _close->setToolTip(QStringLiteral("关闭待派工序"));
            connect(_close, &QToolButton::clicked, this, [this] { _config.onClose(); });
            row->addWidget(_close);
        }
    } else {
        row->addSpacing(10);
        _fullScreen = expanderToolButton(QStringLiteral("my-expander-fullscreen"), QString(), _header);
        connect(_fullScreen, &QToolButton::clicked, this, [this] {
            if (_config.expanderState)
                _config.expanderState->setFullScreen(_config.screen);
        });
        row->addWidget(_fullScreen);
        if (_config.expanderState)
            connect(_config.expanderState, &WorkbenchesExpanderState::changed, this,
                    &MyExpander::followExpanderState);
        _height = new ClockTween(*_config.clock, calculateHeight(expanderScreenHeight(this)), this);
        _height->setCurve(QEasingCurve::InOutCubic);
        connect(_height, &ClockTween::valueChanged, this, [this](double h) { setFixedHeight(int(h)); });
        setFixedHeight(int(_height->value()));
        followExpanderState();
    }
    column->addWidget(_header);
    _bodyHost = new QWidget(this);
    _bodyHost->setObjectName(QStringLiteral("my-expander-body"));
    auto* bodyLayout = new QVBoxLayout(_bodyHost);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_bodyHost, 1);
}

MyExpander::~MyExpander() = default;

void MyExpander::setBody(QWidget* body, BodyLayout onLayout) {
    _body = body;
    _onLayout = std::move(onLayout);
    _bodyHost->layout()->addWidget(body);
    _lastLayout.reset();
    layoutBody();
}

bool MyExpander::fullScreen() const {
    if (_config.constrained)
        return true;
    return _config.expanderState && _config.expanderState->fullScreen() == _config.screen;
}

double MyExpander::calculateHeight(double screenHeight) const {
    const std::optional<ScreenExpander> full =
        _config.expanderState ? _config.expanderState->fullScreen() : std::nullopt;
    return workbenches::expanderHeight(full.has_value(), full == _config.screen, _config.height, screenHeight);
}

void MyExpander::followExpanderState() {
    if (_fullScreen) {
        // A panel with a fixed height swaps the two icons.
        const bool first = fullScreen() != _config.height.has_value();
        _fullScreen->setIcon(style()->standardIcon(first ? QStyle::SP_TitleBarNormalButton
                                                         : QStyle::SP_TitleBarMaxButton));
    }
    if (_height) {
        const double target = calculateHeight(expanderScreenHeight(this));
        // Always the whole 300 ms, however far it goes.
        _height->animateTo(target, std::chrono::milliseconds(workbenches::kPanelAnimationMs),
                           std::max(1.0, std::abs(target - _height->value())));
    }
    _lastLayout.reset();
    layoutBody();
}

QString MyExpander::pageInfo() const {
    return _config.page ? workbenches::pageInfo(*_config.page) : QString();
}

void MyExpander::refreshPaging() {
    if (!_config.page)
        return;
    _range->setText(pageInfo());
    _total->setText(QString::number(_config.page->total) + QLatin1Char(' '));
    _previous->setEnabled(workbenches::canPageBack(*_config.page));
    _next->setEnabled(workbenches::canPageForward(*_config.page));
}

QCoro::Task<> MyExpander::page(int direction) {
    CommonPage& p = *_config.page;
    if (direction < 0)
        p.begin = std::max<qint64>(0, p.begin - p.pageSize);
    else
        p.begin += p.pageSize;
    refreshPaging();
    if (_config.onRefresh)
        co_await _config.onRefresh();
}

void MyExpander::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutBody();
}

void MyExpander::layoutBody() {
    if (!_onLayout || !_bodyHost)
        return;
    const QSize size(width(), std::max(0, height() - workbenches::kHeaderHeight));
    const std::pair<bool, QSize> now{fullScreen(), size};
    if (_lastLayout == now)
        return;
    _lastLayout = now;
    _onLayout(now.first, now.second);
}
