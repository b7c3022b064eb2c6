#pragma once

#include "utils/decimal.h"

#include <QDateTime>
#include <QLabel>
#include <QString>
#include <functional>
#include <optional>

class TaskVo;

// A base quantity of a task in the task's unit, with or without the unit's name.
using ShowTaskAmount = std::function<QString(const std::optional<Decimal>& baseQuantity,
                                             const std::optional<QString>& unitId, bool showUnit)>;

// One task on one line: its number, the planned date with the time left or overdue, and how
// much of it is done. Cut with an ellipsis when the line is too narrow.
class ShowTask : public QLabel {
    Q_OBJECT
public:
    ShowTask(const TaskVo& task, const QDateTime& now, ShowTaskAmount amount = {}, QWidget* parent = nullptr);

    // The line as rich text.
    static QString html(const TaskVo& task, const QDateTime& now, const ShowTaskAmount& amount);
    // The progress colour: green when done, blue above 0.7, orange otherwise.
    static QString progressColor(const Decimal& ratio);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _html;
};
