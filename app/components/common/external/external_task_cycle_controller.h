#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class TaskVo;
struct ExternalCycleContextVo;
struct ExternalCycleNodeRequest;

// Reads the usual-cycle contexts of node queries (ExternalCycleDao::context by default).
using ExternalCycleContextReader =
    std::function<QCoro::Task<std::vector<ExternalCycleContextVo>>(std::vector<ExternalCycleNodeRequest>)>;

// The display rule of a cycle: exact seconds as a number of days ("天") or hours (any other
// unit), written plainly; a quotient without finite decimals is cut to 10 places and marked
// rounded.
struct ExternalCycleDisplay {
    QString text;
    bool rounded = false;
};
ExternalCycleDisplay externalCycleDisplay(const std::optional<QString>& seconds, const QString& unit);

// The cycle of one purchase or outsourcing task as the form edits it: the entered cycle in
// exact whole seconds, the expected arrival or return derived from the hand-over start, and
// for a new task the usual cycle of its node and trading party read ahead. Writes the task
// record that the form sends.
class ExternalTaskCycleController : public QObject {
    Q_OBJECT
public:
    ExternalTaskCycleController(TaskVo& task, bool editing, ExternalCycleContextReader reader = {},
                                QObject* parent = nullptr);
    ~ExternalTaskCycleController() override;

    TaskVo& task() const { return _task; }
    bool editing() const { return _editing; }
    // The supplier of a purchase task, the processor of any other.
    std::optional<QString> trader() const;
    QString traderType() const;
    bool purchase() const;

    QString cycleText() const { return _cycleText; }
    QString unit() const { return _unit; }
    QString message() const { return _message; }
    bool loading() const { return _loading; }
    bool rounded() const { return _rounded; }
    std::optional<QString> syncedTrader() const { return _syncedTrader; }
    std::optional<QString> keptSeconds() const { return _keptSeconds; }

    QCoro::Task<> synchronizeTrader();
    void updatePreview();
    // The cycle input's validator: an error text, or none when valid (the task then holds the
    // seconds and the expected time).
    std::optional<QString> validate();
    void input(const QString& text);
    void changeUnit(const QString& unit);
    void dispose();
    bool disposed() const { return _disposed; }

Q_SIGNALS:
    void changed();

private:
    void adopt(const std::optional<QString>& seconds);
    void setTrader(const std::optional<QString>& id);

    TaskVo& _task;
    bool _editing;
    ExternalCycleContextReader _contextReader;
    QString _cycleText;
    QString _unit;
    QString _message;
    bool _loading = false;
    bool _rounded = false;
    std::optional<QString> _syncedTrader;
    std::optional<QString> _keptSeconds;
    quint64 _readGeneration = 0;
    quint64 _editGeneration = 0;
    bool _disposed = false;
    bool _synchronized = false;
};
