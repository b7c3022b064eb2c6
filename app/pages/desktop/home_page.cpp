#include "pages/desktop/home_page.h"

#include "components/desktop/common/async_node_button.h"
#include "components/desktop/common/desktop_title_bar.h"
#include "dao/sys_dao.h"
#include "pages/desktop/app_style_sheet.h"
#include "pages/desktop/desktop_navigation_scope.h"
#include "pages/desktop/desktop_workspace.h"
#include "pages/desktop/enterprise_action_menu.h"
#include "pages/desktop/route_page_registry.h"
#include "pages/desktop/router.h"
#include "pages/desktop/shell_extensions.h"
#include "state/bloc_provider.h"
#include "state/immersive_mode_bloc.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_global_keys.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QApplication>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

std::optional<QSet<QString>> homePageRights(const UserDetailVo& detail) {
    if (!detail.resources)
        return std::nullopt;
    return QSet<QString>(detail.resources->begin(), detail.resources->end());
}

QIcon homePageEntryIcon(const QString& rootPath, QStyle* style) {
    static const QMap<QString, QStyle::StandardPixmap> icons{
        {QStringLiteral("/home"), QStyle::SP_DirHomeIcon},
        {QStringLiteral("/workbenches"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("/agent"), QStyle::SP_MessageBoxInformation},
        {QStringLiteral("/machine_status"), QStyle::SP_ComputerIcon},
        {QStringLiteral("/stock"), QStyle::SP_DriveHDIcon},
        {QStringLiteral("/allocation"), QStyle::SP_BrowserReload},
        {QStringLiteral("/process"), QStyle::SP_MediaPlay},
        {QStringLiteral("/orders"), QStyle::SP_FileIcon},
        {QStringLiteral("/customer_receivable"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("/basic_local"), QStyle::SP_DirIcon},
        {QStringLiteral("/config"), QStyle::SP_FileDialogContentsView},
    };
    return style->standardIcon(icons.value(rootPath, QStyle::SP_FileIcon));
}

// The repair confirmation: title with a close button, the question, "取消" and "开始修复".
// It pops its route with true, false, or nothing (the close button).
QWidget* homePageRepairDialog(QWidget* parent) {
    auto* surface = new QFrame(parent);
    surface->setObjectName(QStringLiteral("repairLocalCacheDialog"));
    surface->setProperty("surface", QStringLiteral("dialog"));
    surface->setMaximumSize(368, 756);
    surface->setMinimumWidth(368);
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(16);
    auto* titleRow = new QHBoxLayout();
    auto* title = new QLabel(EnterpriseActions::repairConfirmTitle(), surface);
    title->setObjectName(QStringLiteral("dialogTitle"));
    titleRow->addWidget(title, 1);
    auto* close = new QPushButton(surface);
    close->setObjectName(QStringLiteral("dialogCloseButton"));
    close->setProperty("buttonStyle", QStringLiteral("link"));
    close->setIcon(surface->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(QStringLiteral("关闭"));
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    auto* text = new QLabel(EnterpriseActions::repairConfirmText(), surface);
    text->setObjectName(QStringLiteral("repairLocalCacheText"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), surface);
    cancel->setObjectName(QStringLiteral("repairCancelButton"));
    auto* confirm = new QPushButton(QStringLiteral("开始修复"), surface);
    confirm->setObjectName(QStringLiteral("repairConfirmButton"));
    confirm->setProperty("buttonStyle", QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    const auto popWith = [surface](const QVariant& answer) {
        if (Navigator* navigator = Navigator::of(surface))
            navigator->pop(answer);
    };
    QObject::connect(close, &QPushButton::clicked, surface, [popWith] { popWith(QVariant()); });
    QObject::connect(cancel, &QPushButton::clicked, surface, [popWith] { popWith(false); });
    QObject::connect(confirm, &QPushButton::clicked, surface, [popWith] { popWith(true); });
    return surface;
}

QCoro::Task<> homePageRestoreWindow(ImmersiveModeBLoC* immersive) {
    try {
        co_await immersive->exit();
    } catch (...) {
        debugPrint(QStringLiteral("Failed to restore window before HomePage disposal: ") +
                   describeError(std::current_exception()));
    }
}

}  // namespace

// ---- HomeNavigationEntryButton -----------------------------------------------------

HomeNavigationEntryButton::HomeNavigationEntryButton(const HomeNavigationEntry& entry, QWidget* parent)
    : QPushButton(entry.title, parent), _rootPath(entry.rootPath) {
    setObjectName(QStringLiteral("main-menu:") + entry.rootPath);
    setProperty("navEntry", true);
    setProperty("selected", false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(16, 16));
    connect(this, &QPushButton::clicked, this, &HomeNavigationEntryButton::selectRequested);
}

void HomeNavigationEntryButton::setSelected(bool selected) {
    _selected = selected;
    AppStyleSheet::setStyleProperty(this, "selected", selected);
}

void HomeNavigationEntryButton::keyPressEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        QPushButton::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Space:
            event->accept();
            Q_EMIT selectRequested();
            return;
        case Qt::Key_Left:
            event->accept();
            Q_EMIT moveFocusRequested(-1);
            return;
        case Qt::Key_Right:
            event->accept();
            Q_EMIT moveFocusRequested(1);
            return;
        default:
            event->ignore();
    }
}

void HomeNavigationEntryButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    Q_EMIT hoverChanged(true);
}

void HomeNavigationEntryButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    Q_EMIT hoverChanged(false);
}

void HomeNavigationEntryButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void HomeNavigationEntryButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

// ---- HomePage ----------------------------------------------------------------------

HomePage::HomePage(BlocProvider& provider, AppRouter& router, DesktopWorkspaceContainer* container,
                   QWidget* parent)
    : QWidget(parent)
    , _provider(provider)
    , _router(router)
    , _session(router.session())
    , _container(container) {
    setObjectName(QStringLiteral("homePage"));
    setFocusPolicy(Qt::ClickFocus);
    homeKey().bind(this);
    ShellExtensions& extensions = ShellExtensions::instance();
    if (extensions.makeAgentMenuActivity)
        _aiActivity = extensions.makeAgentMenuActivity(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _chrome = new QWidget(this);
    _chrome->setObjectName(QStringLiteral("homeChrome"));
    auto* chromeColumn = new QVBoxLayout(_chrome);
    chromeColumn->setContentsMargins(0, 0, 0, 0);
    chromeColumn->setSpacing(0);
    _titleBar = new DesktopTitleBar(provider, router, _session, _chrome);
    chromeColumn->addWidget(_titleBar);

    _pane = new QFrame(_chrome);
    _pane->setObjectName(QStringLiteral("homeNavigationPane"));
    auto* paneRow = new QHBoxLayout(_pane);
    paneRow->setContentsMargins(0, 0, 12, 0);
    paneRow->setSpacing(0);
    auto* header = new QFrame(_pane);
    header->setObjectName(QStringLiteral("homePaneHeader"));
    header->setMinimumWidth(176);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->setSpacing(0);
    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("homePaneIcon"));
    icon->setPixmap(appIcon(30));
    headerRow->addWidget(icon);
    auto* title = new QLabel(QStringLiteral(" 澈岭MES"), header);
    title->setObjectName(QStringLiteral("homePaneTitle"));
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    paneRow->addWidget(header);
    _entriesRow = new QHBoxLayout();
    _entriesRow->setContentsMargins(8, 0, 8, 0);
    _entriesRow->setSpacing(2);
    paneRow->addLayout(_entriesRow);
    paneRow->addStretch(1);
    _syncEntry = new AsyncNodeButton(provider.nodeChangeCountBLoC(), _pane);
    paneRow->addWidget(_syncEntry, 0, Qt::AlignVCenter);
    paneRow->addSpacing(6);
    chromeColumn->addWidget(_pane);
    column->addWidget(_chrome);

    _body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    _body->setFocusPolicy(Qt::StrongFocus);
    _scope = new DesktopNavigationScope(_body);
    if (container) {
        container->setParent(_scope);
        _scope->setChild(container);
    }
    bodyColumn->addWidget(_scope);
    column->addWidget(_body, 1);

    // Start-up, in order: remote support, identity, subscriptions, the workspace, the
    // entries, the text convertors.
    if (extensions.makeRemoteSupport)
        _remoteSupport = extensions.makeRemoteSupport(this);
    if (_remoteSupport) {
        QWidget* entry = _remoteSupport->createEntry(_pane);
        entry->setAccessibleName(QStringLiteral("远程协助"));
        paneRow->addWidget(entry, 0, Qt::AlignVCenter);
        paneRow->addSpacing(6);
    }
    _capsule = new EnterpriseActionCapsule(
        EnterpriseActions::currentTenantName(provider.userDetailBLoC().value()), _pane);
    paneRow->addWidget(_capsule, 0, Qt::AlignVCenter);
    connect(_capsule, &QPushButton::clicked, this, &HomePage::showEnterpriseActionMenu);

    syncRemoteSupportIdentity();
    _subscriptions << connect(&provider.userDetailBLoC(), &UserDetailBLoC::changed, this,
                              &HomePage::syncRemoteSupportIdentity);
    _subscriptions << connect(&provider.localTenantBLoC(), &SingleValBLoCBase::changed, this,
                              &HomePage::syncRemoteSupportIdentity);
    _subscriptions << connect(&_session, &DesktopWorkspaceSession::changed, this,
                              &HomePage::workspaceChanged);
    configureMenuItems();
    if (extensions.registerTextConvertors)
        extensions.registerTextConvertors();
    _dependenciesReady = true;
    bindAiActivity();

    _subscriptions << connect(&router, &AppRouter::locationChanged, this, &HomePage::locationChanged);
    _subscriptions << connect(&provider.immersiveModeBLoC(), &ImmersiveModeBLoC::changed, this,
                              &HomePage::setImmersive);
    setImmersive(provider.immersiveModeBLoC().value());
    wirePorts();
    locationChanged();
}

HomePage::~HomePage() {
    for (const QMetaObject::Connection& c : _subscriptions)
        disconnect(c);
    delete _aiActivity;
    _aiActivity = nullptr;
    _session.detachShell();
    delete _remoteSupport;
    _remoteSupport = nullptr;
    if (_provider.immersiveModeBLoC().value())
        startDetached(homePageRestoreWindow(&_provider.immersiveModeBLoC()));
    if (_menu)
        _menu->close();
    homeKey().unbind(this);
}

QPixmap HomePage::appIcon(int height) {
    // A blue rounded square with a white node graph: drawn here, no picture file is shipped.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(height, height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = height;
    QLinearGradient gradient(QPointF(0, 0), QPointF(s, s));
    gradient.setColorAt(0, QColor::fromRgba(0xFF6EA8FF));
    gradient.setColorAt(1, QColor::fromRgba(0xFF3780F4));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.24, s * 0.24);
    p.setPen(QPen(Qt::white, s * 0.07, Qt::SolidLine, Qt::RoundCap));
    const QPointF a(s * 0.30, s * 0.32), b(s * 0.70, s * 0.32), c(s * 0.50, s * 0.70);
    p.drawLine(a, c);
    p.drawLine(b, c);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const QPointF& at : {a, b, c})
        p.drawEllipse(at, s * 0.09, s * 0.09);
    return pixmap;
}

EnterpriseActionMenu* HomePage::enterpriseMenu() const {
    return _menu.data();
}

int HomePage::selectedPaneIndex() const {
    return HomeNavigation::selectedPaneIndex(_items, _router.path());
}

void HomePage::syncRemoteSupportIdentity() {
    const UserDetailVo& detail = _provider.userDetailBLoC().value();
    const qint64 tenantId = _provider.localTenantBLoC().value();
    std::optional<WorkspaceIdentity> identity;
    if (detail.id)
        identity = WorkspaceIdentity{*detail.id, tenantId};
    _session.bindIdentity(identity);
    configureMenuItems();
    if (_dependenciesReady)
        bindAiActivity();
    if (_remoteSupport) {
        const auto rights = homePageRights(detail);
        _remoteSupport->updateIdentity(detail.id.has_value(), tenantId, rights.value_or(QSet<QString>()));
    }
}

void HomePage::bindAiActivity() {
    if (!_aiActivity)
        return;
    const UserDetailVo& detail = _provider.userDetailBLoC().value();
    const auto rights = homePageRights(detail);
    const bool enabled = rights && rights->contains(QStringLiteral("ai_agent_workspace_r"));
    std::optional<WorkspaceIdentity> partition;
    if (detail.id)
        partition = WorkspaceIdentity{*detail.id, _provider.localTenantBLoC().value()};
    _aiActivity->bind(enabled, partition);
}

void HomePage::workspaceChanged() {
    if (_aiActivity)
        _aiActivity->setBlocked(_session.rootBlocked());
}

void HomePage::configureMenuItems() {
    _items = HomeNavigation::configure(_items, homePageRights(_provider.userDetailBLoC().value()));
    rebuildPane();
}

void HomePage::rebuildPane() {
    // Every entry keeps its focus node; only the order and presence change.
    while (_entriesRow->count() > 0)
        _entriesRow->takeAt(0);
    for (HomeNavigationEntryButton* button : std::as_const(_menuFocusNodes))
        button->hide();
    for (const HomeNavigationEntry& entry : _items) {
        HomeNavigationEntryButton* button = _menuFocusNodes.value(entry.rootPath);
        if (!button) {
            button = new HomeNavigationEntryButton(entry, _pane);
            button->setIcon(homePageEntryIcon(entry.rootPath, style()));
            const QString path = entry.rootPath;
            connect(button, &HomeNavigationEntryButton::selectRequested, this,
                    [this, path] { selectEntry(path); });
            connect(button, &HomeNavigationEntryButton::moveFocusRequested, this,
                    [this, path](int step) { moveFocus(path, step); });
            if (path == QStringLiteral("/agent")) {
                connect(button, &HomeNavigationEntryButton::hoverChanged, this, [this](bool inside) {
                    if (_aiActivity)
                        _aiActivity->hover(inside);
                });
                connect(button, &HomeNavigationEntryButton::focusChanged, this, [this](bool focused) {
                    if (!_aiActivity)
                        return;
                    if (focused)
                        _aiActivity->open();
                    else
                        _aiActivity->close();
                });
            }
            _menuFocusNodes.insert(path, button);
        }
        _entriesRow->addWidget(button);
        button->show();
    }
    _capsule->setTenantName(EnterpriseActions::currentTenantName(_provider.userDetailBLoC().value()));
    locationChanged();
}

void HomePage::locationChanged() {
    if (!_entriesRow)
        return;
    const QString path = _router.path();
    const int selected = HomeNavigation::selectedPaneIndex(_items, path);
    for (size_t i = 0; i < _items.size(); ++i) {
        if (HomeNavigationEntryButton* button = _menuFocusNodes.value(_items[i].rootPath))
            button->setSelected(static_cast<int>(i) == selected);
    }
    const std::optional<QString> active = HomeNavigation::activeRootPath(_items, path);
    _scope->setActiveRootPath(active);
    const QString selectedRoot =
        selected < static_cast<int>(_items.size()) ? _items[selected].rootPath : QString();
    _body->setObjectName((_immersive ? QStringLiteral("body-immersive-") + active.value_or(QString())
                                     : QStringLiteral("body") + selectedRoot));
}

void HomePage::selectEntry(const QString& rootPath) {
    if (_session.rootBlocked())
        return;
    if (_aiActivity)
        _aiActivity->close();
    if (std::optional<int> index = _router.mainShellBranchIndexForPath(rootPath))
        _router.goBranch(*index);
    else
        _router.go(rootPath);
}

void HomePage::moveFocus(const QString& fromRootPath, int step) {
    const auto at = std::find_if(_items.begin(), _items.end(),
                                 [&](const HomeNavigationEntry& e) { return e.rootPath == fromRootPath; });
    if (at == _items.end())
        return;
    const int next = HomeNavigation::focusNeighbour(static_cast<int>(_items.size()),
                                                    static_cast<int>(at - _items.begin()), step);
    if (HomeNavigationEntryButton* button = _menuFocusNodes.value(_items[next].rootPath))
        button->setFocus(Qt::TabFocusReason);
}

void HomePage::focusPane() {
    if (_session.rootBlocked())
        return;
    const std::optional<QString> active = HomeNavigation::activeRootPath(_items, _router.path());
    HomeNavigationEntryButton* target = active ? _menuFocusNodes.value(*active) : nullptr;
    if (!target && !_items.empty())
        target = _menuFocusNodes.value(_items.front().rootPath);
    if (target)
        target->setFocus(Qt::ShortcutFocusReason);
}

bool HomePage::workspaceEscape() {
    if (!isWidgetMounted(this))
        return false;
    if (_session.rootBlocked() || (_aiActivity && _aiActivity->isOpen()))
        return false;
    for (DesktopWorkspaceOwner* owner : _session.owners()) {
        if (owner->active() && owner->interactive())
            return owner->requestBack();
    }
    return false;
}

void HomePage::keyPressEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (_immersive) {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            startDetached(exitImmersiveMode());
            return;
        }
    } else if (event->key() == Qt::Key_F6) {
        event->accept();
        focusPane();
        return;
    } else if (event->key() == Qt::Key_Escape) {
        if (workspaceEscape()) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void HomePage::setImmersive(bool immersive) {
    _immersive = immersive;
    _chrome->setVisible(!immersive);
    locationChanged();
    if (immersive)
        _body->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> HomePage::exitImmersiveMode() {
    QPointer<HomePage> self(this);
    try {
        co_await _provider.immersiveModeBLoC().exit();
    } catch (...) {
        debugPrint(QStringLiteral("Failed to exit full screen: ") + describeError(std::current_exception()));
        if (self && isWidgetMounted(self.data()))
            InfoUtils::error(QStringLiteral("退出全屏失败"));
    }
}

void HomePage::showEnterpriseActionMenu() {
    if (_menu)
        _menu->close();
    const UserDetailVo& detail = _provider.userDetailBLoC().value();
    auto* menu = new EnterpriseActionMenu(EnterpriseActions::currentTenantName(detail),
                                          EnterpriseActions::currentUserAccount(detail), this);
    _menu = menu;
    connect(menu, &EnterpriseActionMenu::switchTenantRequested, this,
            [this] { runFlow(EnterpriseActions::switchTenant(_ports)); });
    connect(menu, &EnterpriseActionMenu::repairRequested, this,
            [this] { runFlow(EnterpriseActions::repairLocalCache(_ports)); });
    connect(menu, &EnterpriseActionMenu::logoutRequested, this,
            [this] { runFlow(EnterpriseActions::logout(_ports)); });
    connect(menu, &EnterpriseActionMenu::shareRequested, this, [this] {
        showDialogOrPage(this, [](QWidget* parent) {
            RoutePageContext context;
            context.screen = QStringLiteral("SharePage");
            return RoutePageRegistry::build(context, parent);
        });
    });
    connect(menu, &EnterpriseActionMenu::diagnosticsRequested, this, [this] {
        if (const auto& show = ShellExtensions::instance().showTagScanDiagnostics)
            show(this);
    });
    menu->popupBelow(_capsule);
}

void HomePage::runFlow(QCoro::Task<> flow) {
    startDetached(std::move(flow));
}

QCoro::Task<bool> HomePage::confirmRepair() {
    QFuture<QVariant> answer = showModalDialog(this, homePageRepairDialog, false);
    const QVariant value = co_await answer;
    co_return value.isValid() && value.toBool();
}

void HomePage::wirePorts() {
    QPointer<HomePage> self(this);
    BlocProvider* provider = &_provider;
    AppRouter* router = &_router;
    DesktopWorkspaceSession* session = &_session;
    _ports.retireWorkspace = [session] { session->retire(); };
    _ports.cancelRemoteSupport = [](bool loggedIn) -> QCoro::Task<> {
        if (const auto& cancel = ShellExtensions::instance().cancelRemoteSupport)
            co_await cancel(loggedIn);
    };
    _ports.stopRealtime = [provider]() { return provider->stopRealtime(); };
    _ports.repairLocalCache = [provider](std::function<QCoro::Task<>()> beforeReset) {
        return provider->repairLocalCache(std::move(beforeReset));
    };
    _ports.doLogout = [] { return SysDao::doLogout(); };
    _ports.noLoginAfterFrame = [] { QTimer::singleShot(0, qApp, [] { InfoUtils::noLogin(); }); };
    _ports.confirmRepair = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await self->confirmRepair();
    };
    _ports.location = [router] { return router->location(); };
    _ports.go = [router](const QString& location) { router->go(location); };
    _ports.mounted = [self] { return self && isWidgetMounted(self.data()); };
    _ports.showSuccess = [](const QString& text) { InfoUtils::success(text); };
    _ports.showError = [](const QString& text) { InfoUtils::error(text); };
}
