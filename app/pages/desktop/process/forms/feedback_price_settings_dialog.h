#pragma once

#include "model/biz/process/node_process_vo.h"
#include "utils/decimal.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class AsyncCommonDialogButton;
class DictionaryComboBox;
class QLabel;
class QLineEdit;

namespace feedback_price {

// Which price a record of this stock type and repair flag must have (a mark only).
struct RequiredMarks {
    bool unitPrice = false;
    bool unacceptedUnitPrice = false;
    bool repairUnitPrice = false;
};
RequiredMarks requiredMarks(qint64 stockType, bool repair);
// The repair price input's hint: the repair price, else 0, else the defect price's size for
// a negative defect price; at most 3 places.
QString repairPlaceholder(const std::optional<Decimal>& repairPrice, const std::optional<Decimal>& defectPrice);
// The label of a field, "*" first and bold when marked.
QString markedLabel(const QString& label, bool required);
// A decimal input's text as a value: none for an empty or unreadable text.
std::optional<Decimal> decimalOf(const QString& text);
// A one-line input taking decimals with at most `places` places.
QLineEdit* makeDecimalEdit(const std::optional<Decimal>& value, int places, QWidget* parent);

}  // namespace feedback_price

// "配置工价": the wages way and the default, defect and repair prices of one process step of
// a node, for every record of that step. Saving is offered once the stored prices loaded,
// so that a failed load never posts empty prices over them.
class FeedbackPriceSettingsDialog : public QWidget {
    Q_OBJECT
public:
    struct Args {
        QString baseProcessId;
        QString nodeId;
        qint64 stockType = 0;
        bool repair = false;
    };
    explicit FeedbackPriceSettingsDialog(Args args, QWidget* parent = nullptr);

    const NodeProcessVo& nodeProcess() const { return _record; }
    bool loaded() const { return _loaded; }
    QLineEdit* unitPriceEdit() const { return _unit; }
    QLineEdit* unacceptedPriceEdit() const { return _unaccepted; }
    QLineEdit* repairPriceEdit() const { return _repair; }
    DictionaryComboBox* wagesWayBox() const { return _wagesWay; }
    AsyncCommonDialogButton* footer() const { return _footer; }
    QCoro::Task<> save();

private:
    QCoro::Task<> load();
    void showRecord();
    void refreshRepairHint();

    Args _args;
    NodeProcessVo _record;
    bool _loaded = false;
    DictionaryComboBox* _wagesWay = nullptr;
    QLineEdit* _unit = nullptr;
    QLineEdit* _unaccepted = nullptr;
    QLineEdit* _repair = nullptr;
    AsyncCommonDialogButton* _footer = nullptr;
};
