#pragma once

#include "components/common/customer_receivable/customer_account_mutation_coordinator.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class CustomerAccountFilterToolbar;
class CustomerAccountTabModel;
class CustomerReceivableController;
class CustomerReceivableDao;
class DictionaryBLoC;
class CustomerReceivableBillTable;
class DesktopWorkspaceControls;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// One tab of the account dialog: its filter toolbar, the paged table of the customer's
// documents of its kind and the detail panel of the selected one.
class CustomerAccountTabView : public QWidget {
    Q_OBJECT
public:
    CustomerAccountTabView(CustomerAccountTab tab, QString customerId, const CustomerReceivableDao& dao,
                           CustomerReceivableController& controller,
                           CustomerAccountMutationCoordinator& coordinator, std::function<void()> onChanged,
                           AppClock& clock, DictionaryBLoC* dictionaries, QWidget* parent = nullptr);
    ~CustomerAccountTabView() override;

    CustomerAccountTabModel& model() const { return *_model; }
    // The documents listed and a tap on one of them, as the user's click does.
    int rowCount() const;
    void tapRow(int row);
    QWidget* detail() const { return _detail; }
    QPushButton* loadMoreButton() const { return _more; }
    QPushButton* collapseButton() const { return _collapse; }
    QPushButton* retryButton() const { return _retry; }
    void start();

private:
    void redraw();
    void rebuildTable();
    void rebuildDetail();
    void selectRow(int row);
    QString statusDictionary() const;

    CustomerAccountTab _tab;
    AppClock& _clock;
    DictionaryBLoC* _dictionaries;
    CustomerAccountTabModel* _model;
    CustomerAccountFilterToolbar* _toolbar;
    QWidget* _progress;
    QWidget* _failure;
    QPushButton* _retry;
    QWidget* _listArea;
    QVBoxLayout* _tableHolder;
    CustomerReceivableBillTable* _billTable = nullptr;
    QPointer<QWidget> _documentTable;
    QList<QWidget*> _documentRows;
    QPushButton* _more;
    QWidget* _collapseRow;
    QPushButton* _collapse;
    QWidget* _detailArea;
    QVBoxLayout* _detailHolder;
    QPointer<QWidget> _detail;
    std::optional<QString> _shownDetailId;
    bool _shown = true;
};

// "客户账单": every finance document of one customer in three tabs. One coordinator counts
// the dialog's writes: while any runs, tabs, paging, filters and closing are locked and the
// workspace dialog is marked as saving.
class CustomerAccountDialog : public QWidget {
    Q_OBJECT
public:
    CustomerAccountDialog(QString customerId, const CustomerReceivableDao& dao,
                          CustomerReceivableController& controller, CustomerAccountTab initialTab,
                          std::function<void()> onChanged, AppClock& clock,
                          DictionaryBLoC* dictionaries = nullptr, QWidget* parent = nullptr);
    ~CustomerAccountDialog() override;

    int currentIndex() const { return _currentIndex; }
    bool mutating() const { return _coordinator->interactionLocked(); }
    CustomerAccountMutationCoordinator& coordinator() const { return *_coordinator; }
    CustomerAccountTabView* currentTab() const;
    CustomerAccountTabView* tab(CustomerAccountTab which) const;
    QTabBar* tabBar() const { return _tabs; }
    QPushButton* closeButton() const { return _close; }

    void changeTab(int index);
    void close();

private:
    void onMutationChanged();
    void showTab(int index);

    QString _customerId;
    const CustomerReceivableDao& _dao;
    CustomerReceivableController& _controller;
    std::function<void()> _onChanged;
    AppClock& _clock;
    DictionaryBLoC* _dictionaries;
    CustomerAccountMutationCoordinator* _coordinator;
    int _currentIndex;
    QTabBar* _tabs;
    QStackedWidget* _stack;
    // Each tab sits in its own workspace controls, enabled only while it is shown, and
    // keeps its filters, selection and detail while the window is open.
    QList<DesktopWorkspaceControls*> _controls;
    QList<QPointer<CustomerAccountTabView>> _tabViews;
    QPushButton* _close;
};
