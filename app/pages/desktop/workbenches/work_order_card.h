#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class QLabel;
class QMenu;
class QPushButton;
class RoutePageRegistry;
class StockVo;
class TaskVo;

// What a work order card reaches outside itself; app() wires the app's.
struct WorkOrderCardPorts {
    std::function<bool(const QString& right)> hasResource;
    // The display name of a record of a local dictionary, or none.
    std::function<std::optional<QString>(const QString& ns, const QString& id)> localName;
    AppClock* clock = nullptr;
    // The product chip: the task's product in the item dialog, on its node.
    std::function<void(QWidget* context, const TaskVo& task)> openProduct;
    // The node's drawings; `onCount` gets a changed count.
    std::function<void(QWidget* context, std::shared_ptr<StockVo> stock, std::function<void(int)> onCount)>
        openDrawings;
    // "指派": the process assignment form; `onSaved` after it closed with true.
    std::function<void(QWidget* context, const TaskVo& task, std::function<void()> onSaved)> openSchedule;
    // A menu entry, "撤销关闭" or "报工" (the report/receive button) by its label;
    // `afterChange` follows a successful write.
    std::function<QCoro::Task<>(QWidget* card, TaskVo task, QString entry, std::function<QCoro::Task<>()> afterChange)>
        runAction;

    static WorkOrderCardPorts app();
};

// The desktop card of one work task: header (node type, name, unit, repair mark, status),
// body (product, place, picture, amounts, resource warning, timing and progress) and footer
// (the number with its details). It writes nothing; the owner's reload hands it a fresh
// record through setTask, and the same card widget stays for the same task id.
class WorkOrderCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 352;
    static constexpr int kHeight = 288;

    WorkOrderCard(const TaskVo& task, std::function<void()> onChanged, WorkOrderCardPorts ports,
                  QWidget* parent = nullptr);
    ~WorkOrderCard() override;

    void setTask(const TaskVo& task);
    const TaskVo& task() const { return *_task; }
    const std::function<void()>& onChanged() const { return _onChanged; }
    bool hovered() const { return _hovered; }
    // The footer's slot for the card's action buttons.
    QWidget* actionSlot() const { return _actions; }
    // The "more" menu below its button, centred; none when the task offers no menu.
    QMenu* openMenu();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildFooter();

    QCoro::Task<> run(QString entry, bool sameRecord);

    std::unique_ptr<TaskVo> _task;
    // Counts the records handed in: a report only refreshes for the record it began with.
    quint64 _serial = 0;
    QPointer<QMenu> _menu;
    std::function<void()> _onChanged;
    WorkOrderCardPorts _ports;
    QWidget* _content = nullptr;
    QPointer<QWidget> _actions;
    bool _hovered = false;
    bool _pressed = false;
};

// "WorkOrderCard" by name: the card of the task in the arguments ("task" as JSON text,
// "taskId"), inside its own resource-warning scope when "dispatchWarningScope" is set. It
// asks its owner to reload through refreshRequested.
class WorkOrderCardScreen : public QWidget {
    Q_OBJECT
public:
    WorkOrderCardScreen(const TaskVo& task, bool warningScope, WorkOrderCardPorts ports, QWidget* parent = nullptr);

    WorkOrderCard* card() const { return _card; }
    static void registerRoute(RoutePageRegistry& screens);

Q_SIGNALS:
    void refreshRequested();

private:
    WorkOrderCard* _card = nullptr;
};
