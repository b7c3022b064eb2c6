#pragma once

#include "components/common/customer_receivable/customer_receivable_screen_rules.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class AppClock;
class CustomerReceivableDao;
class DecimalBox;
class DictionaryBLoC;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ReceivableDraftController;
class VMDatePicker;

// "创建应收单": picks shipment and return records of one customer in a range of movement
// dates, grouped by day, newest first; the bill charges their net amount unless the user
// types a lower one. Closes with true once saved.
class CustomerReceivableDialog : public QWidget {
    Q_OBJECT
public:
    CustomerReceivableDialog(QString customerId, std::optional<QString> startDate,
                             std::optional<QString> endDate, std::shared_ptr<const CustomerReceivableDao> dao,
                             AppClock& clock, QWidget* parent = nullptr, DictionaryBLoC* dictionaries = nullptr);
    ~CustomerReceivableDialog() override;

    ReceivableDraftController& draft() const { return *_draft; }
    bool loading() const { return _loading; }
    bool loadFailed() const { return _loadFailed; }
    bool saving() const { return _saving; }
    const std::optional<QDate>& startDate() const { return _start; }
    const std::optional<QDate>& endDate() const { return _end; }
    // Every loaded line has its amount (true for none); else nothing can be saved.
    bool hasAmountPermission() const;
    QWidget* lineTable() const { return _lines; }
    QCheckBox* lineCheckBox(const QString& allocationId) const;
    QCheckBox* selectAllBox() const { return _selectAll; }
    QPushButton* dayButton(const QString& date) const;
    QLineEdit* codeBox() const { return _code; }
    DecimalBox* amountBox() const { return _amount; }
    QPushButton* saveButton() const { return _save; }
    QPushButton* reloadButton() const { return _reload; }
    VMDatePicker* rangePicker() const { return _rangePicker; }
    QString selectionText() const;

    QCoro::Task<> loadSourceLines();
    // The quick range buttons and the range picker: set the range, then load.
    QCoro::Task<> applyQuickRange(CustomerReceivableQuickRange kind);
    QCoro::Task<> applyPickedRange(std::optional<QStringList> dates);
    void setLineSelected(const QString& allocationId, bool selected);
    void setDaySelected(const QString& date, bool selected);
    void setAllSelected(bool selected);
    // The typed amount; an unreadable text leaves the amount as it was.
    void setAmountText(const QString& text);
    QCoro::Task<> save();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void rebuildLines();
    // A new selection only changes check marks and day buttons: no row is built again.
    void syncLineStates();
    // One line ticked or unticked: its box and its day's button only.
    void syncLineState(const QString& allocationId);
    void markSaving(bool saving);

    QString _customerId;
    std::optional<QDate> _start;
    std::optional<QDate> _end;
    std::shared_ptr<const CustomerReceivableDao> _dao;
    AppClock& _clock;
    DictionaryBLoC* _dictionaries;
    std::unique_ptr<ReceivableDraftController> _draft;
    bool _loading = false;
    bool _loadFailed = false;
    bool _saving = false;
    int _loadRequest = 0;
    QLabel* _banner;
    QLabel* _selection;
    QCheckBox* _selectAll;
    QScrollArea* _tableScroll;
    QWidget* _tableContent;
    QWidget* _productHeader;
    QVBoxLayout* _bodyHolder;
    QPointer<QWidget> _lines;
    QHash<QString, QCheckBox*> _lineBoxes;
    QHash<QString, QPushButton*> _dayButtons;
    // The product cells of the lines shown, widened with the dialog.
    QList<QLabel*> _productCells;
    int _productCellWidth = -1;
    QLabel* _sendTotal;
    QLabel* _returnTotal;
    QLabel* _flowTotal;
    QLabel* _discountTotal;
    DecimalBox* _amount;
    QLineEdit* _code;
    QLineEdit* _memo;
    VMDatePicker* _rangePicker;
    QPushButton* _reload;
    QPushButton* _cancel;
    QPushButton* _save;
};
