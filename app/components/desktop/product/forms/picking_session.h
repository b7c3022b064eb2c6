#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class BizTagBinderController;
class BizTagCardScanBLoC;
class BizTagCardScanRegistration;
class LocalUnitBloc;
class NodeOperationReceipt;
class StockAllocationVo;
class StockVo;

// What a material picking or return is opened with; fixed for the life of the form.
struct PickingFormInputs {
    // The product node whose materials are picked.
    std::shared_ptr<StockVo> node;
    // "CS"/"RST" pick for production; any other type the outsourcing pair "CW"/"RWT".
    QString allocType = QStringLiteral("CS");
    QString belongItemId;
    std::optional<QString> taskId;
    std::optional<QString> partnerId;
    // None: the form loads the node's materials.
    std::optional<std::vector<std::shared_ptr<StockVo>>> children;
    // Per material node id: a preset count, batch and unit.
    std::map<QString, std::shared_ptr<StockAllocationVo>> presetAllocations;
    std::optional<QString> focusBatchId;
    std::function<void(const NodeOperationReceipt&)> onOperationReceipt;
};

// The material picking's rows (one movement per material) with their tag controllers and
// every step over them, shared by the desktop dialog and the mobile page. Owns no widget.
class PickingSession : public QObject {
    Q_OBJECT
public:
    // The label the form registers on the card-scan hub with.
    PickingSession(PickingFormInputs inputs, const QString& today, QObject* context, std::function<bool()> alive);
    ~PickingSession() override;

    // Starts the materials load when the form was opened without them.
    void start();
    // Takes cards from the hub (priority 110) under `label`; the registration ends with the session.
    void listenForCards(BizTagCardScanBLoC* hub, const QString& label, std::function<bool()> eligible = {});

    const PickingFormInputs& inputs() const { return _in; }
    const StockVo& node() const { return *_in.node; }
    const QString& nodeId() const { return _nodeId; }
    const LocalUnitBloc& units() const { return _units; }
    const QString& allocType() const { return _allocType; }
    const QString& outType() const { return _outType; }
    const QString& returnType() const { return _returnType; }
    bool isReturn() const { return _allocType == _returnType; }
    bool outsource() const;

    const std::optional<QString>& partnerId() const { return _partnerId; }
    const std::optional<QString>& employeId() const { return _employeId; }
    const std::optional<QString>& filledDate() const { return _filledDate; }
    void setFilledDate(const std::optional<QString>& date) { _filledDate = date; }
    const std::optional<Decimal>& targetNumber() const { return _targetNumber; }
    const std::optional<QString>& targetUnitId() const { return _targetUnitId; }
    const std::vector<std::shared_ptr<StockVo>>& children() const { return _children; }
    const std::vector<std::shared_ptr<StockAllocationVo>>& rows() const { return _rows; }
    BizTagBinderController* controller(int row) const;
    std::optional<int> selectedRow() const { return _selectedRow; }
    bool scanRegistered() const;

    // "组成数": the material's count per product, none when it cannot be divided.
    std::optional<Decimal> composition(int row) const;
    // "已领数": what was issued of the material to this node, by the form's processor.
    Decimal issued(int row) const;

    // The worker's edits; each announces `changed` when the layout must redraw.
    void setReturnMode(bool on);
    void partnerChosen(const std::optional<QString>& partnerId);
    void employeChosen(const std::optional<QString>& employeId);
    void targetChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    void rowQuantityChanged(int row, const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    void rowWeightChanged(int row, const std::optional<Decimal>& weight, const std::optional<QString>& unitId);
    void rowSingleWeightChanged(int row, const std::optional<Decimal>& weight, const std::optional<QString>& unitId);
    void rowCountFromWeight(int row);
    void rowBatchChosen(int row, const std::optional<QString>& batchId);
    void rowMemoChanged(int row, const QString& memo);
    void select(int row);
    // A card from the hub; whether it was taken.
    QCoro::Task<bool> handleScannedCard(QString cardNo);

    // Saving, in order: the processor check, the row contexts and splits, the FIFO question.
    QString refusal() const;
    void applyContextsBeforeSave();
    // The split error to show, or a null text.
    QString prepareSplits();
    bool hasLaterFifoBatchSelection() const;
    // The four-key body of "biz/allocation/w/insert_batch.do".
    JsonValue requestBody() const;
    static QString savePath() { return QStringLiteral("biz/allocation/w/insert_batch.do"); }
    void handReceipt();

Q_SIGNALS:
    void changed();
    void rowsRebuilt();

private:
    void buildRows();
    void resetControllers();
    void changeNumber();
    StockAllocationVo* row(int index) const;
    QCoro::Task<> loadChildren();

    PickingFormInputs _in;
    QObject* _context;
    const LocalUnitBloc& _units;
    std::function<bool()> _alive;
    QString _nodeId;
    QString _outType;
    QString _returnType;
    QString _allocType;
    std::optional<QString> _partnerId;
    std::optional<QString> _employeId;
    std::optional<QString> _filledDate;
    QString _today;
    std::optional<Decimal> _targetNumber;
    std::optional<QString> _targetUnitId;
    std::vector<std::shared_ptr<StockVo>> _children;
    std::vector<std::shared_ptr<StockAllocationVo>> _rows;
    std::vector<std::unique_ptr<BizTagBinderController>> _controllers;
    std::optional<int> _selectedRow;
    std::unique_ptr<BizTagCardScanRegistration> _registration;
};
