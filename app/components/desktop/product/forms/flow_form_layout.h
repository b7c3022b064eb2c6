#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class StandardBatchVo;
class StockBatchVo;
class StockDistributedVo;
class VMSwitch;

// A labelled field of a flow form: the caption (with a red mark when required) above the input.
QWidget* flowFormField(const QString& caption, QWidget* input, bool required, QWidget* parent);

// Takes the focus from a control inside `content` before the content is rebuilt: a focused
// input must not see its focus leave while it is being destroyed.
void flowFormReleaseFocus(QWidget* content);

// A node's batch lines as the batch pickers take them.
std::vector<std::shared_ptr<StandardBatchVo>> flowFormStockEntries(
    const std::optional<std::vector<StockBatchVo>>& list);
std::vector<std::shared_ptr<StandardBatchVo>> flowFormStockEntries(const std::vector<StockDistributedVo>& list);

// The title bar of a flow form: the movement's title and, where the form offers one, the
// switch "回退模式".
class FlowFormTitleBar : public QWidget {
    Q_OBJECT
public:
    FlowFormTitleBar(const QString& title, bool withSwitch, bool returnMode, std::function<void(bool)> onSwitch,
                     QWidget* parent = nullptr);
    void setTitle(const QString& title, bool returnMode);
    QLabel* titleLabel() const { return _title; }
    // None when the form offers no switch.
    VMSwitch* returnSwitch() const { return _switch; }

private:
    QLabel* _title = nullptr;
    VMSwitch* _switch = nullptr;
    std::function<void(bool)> _onSwitch;
};

// Runs `job` once after the current frame, however often it is asked for before then.
class FlowFormFrameCoalescer {
public:
    explicit FlowFormFrameCoalescer(QWidget* owner) : _owner(owner) {}
    void schedule(std::function<void()> job);
    bool pending() const { return _pending; }

private:
    QWidget* _owner;
    bool _pending = false;
};
