#pragma once

#include "components/common/external/external_task_cycle_controller.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TaskVo;

// The external cycle block of a purchase or outsourcing task form: hand-over start, the
// task's own cycle with its unit, the expected arrival or return, and for a new task the
// switch that records the usual cycle. Writes the form's task; the form rebuilds it with
// setConfig so that the controller and the typed text survive the form's rebuilds.
class ExternalTaskCycleFields : public QWidget {
    Q_OBJECT
public:
    struct Config {
        TaskVo* task = nullptr;
        bool mobile = false;
        // An existing task is edited: nothing is read, the usual cycle is left alone.
        bool editing = false;
        // The block set the task's trading party: the form shows its new value.
        std::function<void()> onTraderChanged;
        ExternalCycleContextReader contextReader;
        AppClock* clock = nullptr;
    };
    explicit ExternalTaskCycleFields(Config config, QWidget* parent = nullptr);
    ~ExternalTaskCycleFields() override;

    // A rebuild by the form.
    void setConfig(Config config);
    // The form's validation: the cycle input's error, shown under it; none when valid.
    std::optional<QString> validate();

    ExternalTaskCycleController* controller() const { return _c; }
    QLineEdit* cycleInput() const { return _input; }
    QComboBox* unitBox() const { return _unitBox; }
    QLabel* arrival() const { return _arrival; }
    QCheckBox* saveCommon() const { return _saveCommon; }
    QLabel* note() const { return _note; }
    QLabel* errorLine() const { return _error; }
    // A picked hand-over start.
    void changeStart(const std::optional<QDateTime>& start);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initialize();
    void release();
    void changed();
    void changeRecordCommon(bool on);
    void buildView();
    void refreshView();
    void placeRows();
    void scheduleSynchronize();

    Config _config;
    QPointer<ExternalTaskCycleController> _c;
    std::optional<QString> _lastTrader;
    QString _errorText;
    QWidget* _view = nullptr;
    QList<QBoxLayout*> _rows;
    QLineEdit* _input = nullptr;
    QComboBox* _unitBox = nullptr;
    QLabel* _arrival = nullptr;
    QCheckBox* _saveCommon = nullptr;
    QLabel* _note = nullptr;
    QLabel* _error = nullptr;
};
