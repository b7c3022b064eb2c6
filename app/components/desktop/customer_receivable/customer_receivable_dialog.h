#pragma once

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class AppClock;
class CustomerReceivableDao;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class ReceivableDraftController;

// "创建应收": picks shipment and return records of one customer in a date range; the bill
// charges their net amount unless the user types a lower one. Closes with true once saved.
class CustomerReceivableDialog : public QWidget {
    Q_OBJECT
public:
    CustomerReceivableDialog(QString customerId, std::optional<QString> startDate,
                             std::optional<QString> endDate, std::shared_ptr<const CustomerReceivableDao> dao,
                             AppClock& clock, QWidget* parent = nullptr);
    ~CustomerReceivableDialog() override;

    ReceivableDraftController& draft() const { return *_draft; }
    bool loading() const { return _loading; }
    bool loadFailed() const { return _loadFailed; }
    bool saving() const { return _saving; }
    const std::optional<QDate>& startDate() const { return _start; }
    const std::optional<QDate>& endDate() const { return _end; }
    // Every loaded line has its amount (true for none); else nothing can be saved.
    bool hasAmountPermission() const;
    QTableWidget* lineTable() const { return _table; }
    QLineEdit* codeBox() const { return _code; }
    QLineEdit* amountBox() const { return _amount; }
    QPushButton* saveButton() const { return _save; }
    QPushButton* reloadButton() const { return _reload; }

    QCoro::Task<> loadSourceLines();
    void setLineSelected(const QString& allocationId, bool selected);
    // The typed amount; an unreadable text leaves the amount as it was.
    void setAmountText(const QString& text);
    QCoro::Task<> save();

private:
    void refresh();

    QString _customerId;
    std::optional<QDate> _start;
    std::optional<QDate> _end;
    std::shared_ptr<const CustomerReceivableDao> _dao;
    AppClock& _clock;
    std::unique_ptr<ReceivableDraftController> _draft;
    bool _loading = false;
    bool _loadFailed = false;
    bool _saving = false;
    int _loadRequest = 0;
    QLabel* _state;
    QTableWidget* _table;
    QLabel* _totals;
    QLineEdit* _amount;
    QLineEdit* _code;
    QLineEdit* _memo;
    QPushButton* _reload;
    QPushButton* _cancel;
    QPushButton* _save;
};
