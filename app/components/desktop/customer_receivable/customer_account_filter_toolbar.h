#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class CustomerAccountMutationCoordinator;
class CustomerAccountTabState;
class DictionaryBLoC;
class DictionaryComboBox;
class QGraphicsOpacityEffect;
class QLineEdit;
class QPushButton;
class QWidget;
class VMDatePicker;

struct CustomerAccountFilterToolbarConfig {
    CustomerAccountTabState* tabState = nullptr;
    // "biz_customer_receivable_sts" or "biz_customer_finance_document_sts".
    QString statusDictionary;
    bool loading = false;
    bool locked = false;
    CustomerAccountMutationCoordinator* coordinator = nullptr;
    std::function<void()> onSearch;
    std::function<void()> onReset;
    // The app's dictionaries when none is given.
    DictionaryBLoC* dictionaries = nullptr;
};

// The filters of one customer account tab, written straight into the tab's state. A change
// searches by itself: typed numbers after 300 ms of rest, dates and status at the next turn;
// a search that falls due while the tab loads waits for the load to end, and one that falls
// due while a write locks the dialog is dropped (the filters still apply to the next load).
class CustomerAccountFilterToolbar : public QWidget {
    Q_OBJECT
public:
    CustomerAccountFilterToolbar(CustomerAccountFilterToolbarConfig config, AppClock& clock,
                                 QWidget* parent = nullptr);
    ~CustomerAccountFilterToolbar() override;

    // The tab draws the toolbar again with its new flags.
    void setConfig(CustomerAccountFilterToolbarConfig config);

    void changeDateStart(const std::optional<QString>& date);
    void changeDateEnd(const std::optional<QString>& date);
    void changeCode(const QString& code);
    void submitCode();
    void changeStatus(const std::optional<QString>& status);
    void reset();

    bool pendingSearch() const { return _pendingSearch; }
    bool locked() const;
    QLineEdit* codeBox() const { return _codeBox; }
    QPushButton* resetButton() const { return _resetButton; }
    VMDatePicker* startPicker() const { return _startPicker; }
    VMDatePicker* endPicker() const { return _endPicker; }
    DictionaryComboBox* statusBox() const { return _statusBox; }
    QWidget* progressRing() const { return _progress; }

private:
    void scheduleSearch(std::chrono::milliseconds debounce);
    void searchNow();
    void dispatchSearch();
    void refreshLook();

    CustomerAccountFilterToolbarConfig _config;
    AppClock& _clock;
    std::unique_ptr<AppTimer> _searchTimer;
    bool _pendingSearch = false;
    int _scheduleSerial = 0;
    QPointer<CustomerAccountMutationCoordinator> _coordinator;
    QWidget* _row;
    VMDatePicker* _startPicker;
    VMDatePicker* _endPicker;
    QLineEdit* _codeBox;
    DictionaryComboBox* _statusBox;
    QPushButton* _resetButton;
    QWidget* _progress;
    QGraphicsOpacityEffect* _opacity;
};
