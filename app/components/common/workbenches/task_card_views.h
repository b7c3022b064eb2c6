#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

// The name of a record of a local dictionary of the signed-in tenant; none when the
// dictionary or the record is unknown.
std::optional<QString> localRecordName(const QString& ns, const QString& id);

// The thin bar of a task card, filled to a percent: 6 high with round ends.
class TaskProgressBar : public QWidget {
public:
    TaskProgressBar(double percent, QColor color, QWidget* parent = nullptr);
    double percent() const { return _percent; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _percent;
    QColor _color;
};
