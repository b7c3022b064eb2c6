#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class BaseProcessVo;
class LocalBLoC;
class QBoxLayout;
class QLabel;
class TaskToolingRequirementVo;
class TaskVo;

// The tooling requirement of one process group of a node: from the group's first process,
// preferring the node's own overrides. None when the group has no process.
std::optional<TaskToolingRequirementVo> dispatchToolingRequirement(const std::vector<BaseProcessVo>* processes,
                                                                   std::optional<qint64> groupNo);
// Whether the tenant shows tooling at all ("toolingCandidates" among its visible process fields).
bool dispatchToolingVisible();
// Never for purchase, outsourcing and check tasks; else as the tenant decides.
bool taskToolingVisibleFor(const TaskVo& task);
// A tooling's name in the dictionary, "历史工装" for one it no longer holds.
QString taskToolingName(const QString& id, const LocalBLoC* tooling);
// The assignment in words: unknown, known but not read back, explicitly none, or the names.
QString taskToolingSummary(const TaskVo& task, const LocalBLoC* tooling);
QString taskToolingSummary(const TaskVo& task);

// What the picker hands over, turned into the assignment: an empty pick is unknown unless
// the requirement says exactly 0 tooling.
std::optional<QStringList> taskToolingPick(const QStringList& picked, const TaskToolingRequirementVo* requirement);
// The warnings of the assignment against the requirement, then the server's issues.
QStringList taskToolingWarnings(const TaskVo& task, const TaskToolingRequirementVo* requirement);
// "要求 n 件；…" or "工装要求待核实；…".
QString taskToolingRequirementText(const TaskToolingRequirementVo* requirement);

// "指派工装": assigns tooling to the form's task within the candidates of its process group.
// Keeps no state: it writes the task in place and calls `onChanged`, after which the form
// rebuilds it. Hidden (and without space) where tooling does not apply.
class TaskToolingSelection : public QWidget {
    Q_OBJECT
public:
    struct Config {
        TaskVo* task = nullptr;
        // None: the task's own requirement.
        std::optional<std::shared_ptr<TaskToolingRequirementVo>> requirement;
        std::function<void()> onChanged;
        bool mobile = false;
        // The tooling dictionary; none reads the app's.
        LocalBLoC* tooling = nullptr;
    };
    explicit TaskToolingSelection(Config config, QWidget* parent = nullptr);
    ~TaskToolingSelection() override;

    // The picker's report: the picked tooling ids.
    void pick(const QStringList& ids);
    QStringList offeredIds() const { return _offered; }
    QStringList warnings() const { return _warnings; }

private:
    void build();
    const TaskToolingRequirementVo* requirement() const;

    Config _config;
    QStringList _offered;
    QStringList _warnings;
};

// The task's date inputs: planned start and expected completion with the plan flag, the
// actual start always. Writes the picked value into the task, notes the field's key in
// `changedKeys` when given and calls `onChanged`.
class TaskDateFields : public QWidget {
    Q_OBJECT
public:
    struct Config {
        TaskVo* task = nullptr;
        bool mobile = false;
        bool planFields = false;
        std::function<void()> onChanged;
        QStringList* changedKeys = nullptr;
        // None: the system clock.
        AppClock* clock = nullptr;
    };
    explicit TaskDateFields(Config config, QWidget* parent = nullptr);
    ~TaskDateFields() override;

    // Writes one field ("plannedStartTime", "actualStartTime", "planTime") as if picked.
    void setField(const QString& key, const std::optional<QDateTime>& value);
    // Whether the actual start lies after now (the line under the fields).
    bool actualStartInFuture() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();

    AppClock& clock() const;
    void placeStarts();

    Config _config;
    QBoxLayout* _starts = nullptr;
    QLabel* _future = nullptr;
};
