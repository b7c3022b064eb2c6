#pragma once

#include "pages/desktop/enterprise_actions.h"
#include "pages/desktop/home_navigation.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <vector>

class AppRouter;
class AsyncNodeButton;
class BlocProvider;
class DesktopNavigationScope;
class DesktopTitleBar;
class DesktopWorkspaceContainer;
class DesktopWorkspaceSession;
class EnterpriseActionCapsule;
class EnterpriseActionMenu;
class HomeAgentMenuActivity;
class HomeRemoteSupport;
class QHBoxLayout;

// One entry of the home navigation pane; its object name is "main-menu:" + its root path.
// Enter or Space selects it; Left and Right move the focus along the pane, wrapping.
class HomeNavigationEntryButton : public QPushButton {
    Q_OBJECT
public:
    HomeNavigationEntryButton(const HomeNavigationEntry& entry, QWidget* parent = nullptr);
    const QString& rootPath() const { return _rootPath; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

Q_SIGNALS:
    void selectRequested();
    void moveFocusRequested(int step);
    void hoverChanged(bool inside);
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString _rootPath;
    bool _selected = false;
};

// The page of the router's shell: title bar, the navigation pane with one entry per branch
// and the footer entries, and the current branch below. Keeps the workspace bound to the
// signed-in user and tenant, handles Escape for workspace dialogs and F6 for the pane, and
// shows only the branch area in immersive mode.
class HomePage : public QWidget {
    Q_OBJECT
public:
    HomePage(BlocProvider& provider, AppRouter& router, DesktopWorkspaceContainer* container,
             QWidget* parent = nullptr);
    ~HomePage() override;

    // The entries as shown.
    const std::vector<HomeNavigationEntry>& originalItems() const { return _items; }
    int selectedPaneIndex() const;
    HomeNavigationEntryButton* entryButton(const QString& rootPath) const {
        return _menuFocusNodes.value(rootPath);
    }
    bool immersive() const { return _immersive; }
    DesktopTitleBar* titleBar() const { return _titleBar; }
    QWidget* navigationPane() const { return _pane; }
    DesktopNavigationScope* navigationScope() const { return _scope; }
    EnterpriseActionCapsule* enterpriseCapsule() const { return _capsule; }
    AsyncNodeButton* syncEntry() const { return _syncEntry; }
    // The enterprise menu while it is open.
    EnterpriseActionMenu* enterpriseMenu() const;

    // Selects the entry of `rootPath` (a click, Enter or Space on it).
    void selectEntry(const QString& rootPath);
    // Opens the enterprise menu below the capsule.
    void showEnterpriseActionMenu();
    // What the menu's flows run on; tests replace single steps.
    EnterpriseActionPorts& enterpriseActionPorts() { return _ports; }

    // The app icon (the "assets/app_icon.png" picture, drawn at run time).
    static QPixmap appIcon(int height);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void syncRemoteSupportIdentity();
    void bindAiActivity();
    void workspaceChanged();
    void configureMenuItems();
    void rebuildPane();
    void locationChanged();
    bool workspaceEscape();
    void focusPane();
    void moveFocus(const QString& fromRootPath, int step);
    void setImmersive(bool immersive);
    QCoro::Task<> exitImmersiveMode();
    QCoro::Task<bool> confirmRepair();
    void wirePorts();
    void runFlow(QCoro::Task<> flow);

    BlocProvider& _provider;
    AppRouter& _router;
    DesktopWorkspaceSession& _session;
    QPointer<DesktopWorkspaceContainer> _container;
    std::vector<HomeNavigationEntry> _items;
    QMap<QString, HomeNavigationEntryButton*> _menuFocusNodes;
    bool _dependenciesReady = false;
    bool _immersive = false;
    HomeAgentMenuActivity* _aiActivity = nullptr;
    HomeRemoteSupport* _remoteSupport = nullptr;
    DesktopTitleBar* _titleBar = nullptr;
    QWidget* _chrome = nullptr;
    QWidget* _pane = nullptr;
    QHBoxLayout* _entriesRow = nullptr;
    QWidget* _body = nullptr;
    DesktopNavigationScope* _scope = nullptr;
    AsyncNodeButton* _syncEntry = nullptr;
    EnterpriseActionCapsule* _capsule = nullptr;
    QPointer<EnterpriseActionMenu> _menu;
    EnterpriseActionPorts _ports;
    QList<QMetaObject::Connection> _subscriptions;
};
