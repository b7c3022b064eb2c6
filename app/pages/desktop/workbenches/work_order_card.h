#pragma once

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class QLabel;
class QPushButton;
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

    std::unique_ptr<TaskVo> _task;
    std::function<void()> _onChanged;
    WorkOrderCardPorts _ports;
    QWidget* _content = nullptr;
    QPointer<QWidget> _actions;
    bool _hovered = false;
    bool _pressed = false;
};
