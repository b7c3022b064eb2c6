#pragma once

#include "utils/decimal.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class DecimalBoxMobile;
class ModalBottomSheetRoute;
class ProcessFeedbackVo;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

struct ProcessFeedbackCardConfig {
    // The report's rows, edited in place; they belong to the form.
    std::vector<ProcessFeedbackVo>* feedbackRows = nullptr;
    bool hasProductPriceW = false;
    std::function<void(const std::vector<ProcessFeedbackVo>&)> onSaved;
    std::optional<Decimal> reportNumber;
    bool hasGroup = false;
    std::vector<qint64> groups;
    std::optional<qint64> groupNo;
    std::function<void(qint64)> onGroupSelected;
};

namespace process_feedback_card {

// "↳ name (替代)" for an alternative row, else the row's name.
QString title(const ProcessFeedbackVo& row);
// An employee and a qualified or bad count other than 0.
bool reported(const ProcessFeedbackVo& row);
// The header tag: the group's label with the count when there are groups to choose from.
QString headerText(const std::vector<qint64>& groups, std::optional<qint64> groupNo, int rowCount);
// A count rounded to 4 places in its shortest form; empty for none.
QString countText(const std::optional<Decimal>& value);

}  // namespace process_feedback_card

// The report sheet of one row: employee, counts, bad type, duration, memo and the wages.
class ProcessReportSheet : public QWidget {
    Q_OBJECT
public:
    ProcessReportSheet(ProcessFeedbackCardConfig& config, int index, QString title,
                       QWidget* parent = nullptr);

    DecimalBoxMobile* goodBox() const { return _good; }
    DecimalBoxMobile* badBox() const { return _bad; }
    QPushButton* saveButton() const { return _save; }
    QToolButton* closeButton() const { return _close; }
    // The sheet's own redraw after a balancing moved this row's count.
    void refreshCounts();

Q_SIGNALS:
    void saveRequested();
    void closeRequested();

private:
    ProcessFeedbackVo* row() const;

    ProcessFeedbackCardConfig& _config;
    int _index;
    DecimalBoxMobile* _good = nullptr;
    DecimalBoxMobile* _bad = nullptr;
    QPushButton* _save = nullptr;
    QToolButton* _close = nullptr;
};

// The mobile report's "加工人员" card: one tile per process row; a tile opens the row's report
// sheet, and the rows go back to the form whenever a sheet closes.
class ProcessFeedbackCard : public QWidget {
    Q_OBJECT
public:
    explicit ProcessFeedbackCard(ProcessFeedbackCardConfig config, QWidget* parent = nullptr);

    QWidget* tile(int index) const;
    QLabel* headerTag() const { return _tag; }
    QPushButton* groupButton() const { return _groupButton; }
    // Opens the row's sheet and waits for it to close.
    QCoro::Task<> openSheet(int index);
    ProcessReportSheet* openedSheet() const { return _sheet; }
    void chooseGroup(qint64 groupNo);

private:
    void rebuild();
    QWidget* buildTile(int index);

    ProcessFeedbackCardConfig _config;
    QVBoxLayout* _tiles = nullptr;
    QLabel* _tag = nullptr;
    QPushButton* _groupButton = nullptr;
    QPointer<ProcessReportSheet> _sheet;
};
