#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "components/desktop/product/forms/production_report_logic.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BaseProcessVo;
class BizTagBinderController;
struct BizTagBinderOptions;
class LocalUnitBloc;
class NodeOperationReceipt;
class NodeVo;
class ProcessFeedbackVo;
class StockAllocationVo;
class StockVo;

// What a stock-out is opened with; fixed for the life of the form.
struct StockOutFormInputs {
    // The source node.
    std::shared_ptr<StockVo> node;
    // The node the stock goes to.
    std::shared_ptr<NodeVo> nextNode;
    std::optional<QString> belongItemId;
    std::optional<QString> focusBatchId;
    BizTagList presetTags;
    std::function<void(const NodeOperationReceipt&)> onOperationReceipt;
    bool splitEnabled = false;
};

// The stock-out's ("CS"/"CW") and its return's ("RST"/"RWT") working record and its steps,
// shared by the desktop dialog and the mobile page. The count is held negated: the worker
// sees −number. Owns no widget.
class StockOutSession : public QObject {
    Q_OBJECT
public:
    StockOutSession(StockOutFormInputs inputs, QObject* context);
    ~StockOutSession() override;

    const StockOutFormInputs& inputs() const { return _in; }
    const StockVo& node() const { return *_in.node; }
    QString nodeId() const;
    const std::shared_ptr<StockAllocationVo>& record() const { return _record; }
    const LocalUnitBloc& units() const { return _units; }
    const QString& allocType() const { return _allocType; }
    const QString& outAllocType() const { return _outAllocType; }
    const QString& returnAllocType() const { return _returnAllocType; }
    bool isReturn() const { return _allocType == _returnAllocType; }
    // The next node is an outsourcing node: a processor instead of an employee.
    bool toProcessor() const;
    bool sourceUnitIsW() const { return _sourceUnitType == QStringLiteral("W"); }
    const std::optional<Decimal>& singleWeight() const { return _singleWeight; }
    const std::optional<QString>& singleWeightUnit() const { return _singleWeightUnit; }
    const std::shared_ptr<BaseProcessVo>& selectedProcess() const { return _selectedProcess; }
    const BizTagRef& sourceTag() const { return _sourceTag; }
    BizTagBinderController* tagController() const { return _tagController.get(); }
    // The quantity the worker sees.
    std::optional<Decimal> shownNumber() const;
    // Whether "工序" is offered.
    bool offersProcess() const;

    // The worker's edits; each announces `changed` when the layout must redraw.
    void setReturnMode(bool on);
    void partnerChosen(const std::optional<QString>& partnerId);
    void employeChosen(const std::optional<QString>& employeId);
    void returnStateChosen(qint64 stockType);
    void processChosen(const std::shared_ptr<BaseProcessVo>& process);
    void quantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    // The batch only; the layout refreshes at most once per frame.
    void batchChosen(const std::optional<QString>& batchId);
    void batchCodeChosen(const std::optional<QString>& code);
    void shelfChosen(const std::optional<QString>& shelfId);
    void setSingleWeight(const std::optional<Decimal>& weight, const std::optional<QString>& unitId);
    void calculateNumberByWeight();
    // The panel read `tag`; `all` are the bound tags. Whether the record changed.
    bool sourceTagAppended(const BizTagRef& tag, const BizTagList& all);
    void tagsChanged(const BizTagList& tags);

    BizTagBinderOptions binderOptions();
    // The mobile page charges a defect only to an employee of the process's type; without this
    // the employee is charged as chosen.
    void checkEmployeTypes(ReportEmployeTypes employeTypes) { _employeTypes = std::move(employeTypes); }

    // Saving.
    // The first missing field ("quantity", "partner", "employe"), or a null text.
    QString missingField() const;
    bool prepareTagSplit();
    bool hasLaterFifoBatchSelection() const;
    // The return's processing record of a bad return: none unless it names an employee.
    std::optional<ProcessFeedbackVo> badFeedback() const;
    JsonValue requestBody() const;
    // "biz/allocation/bw/scrap.do" for a stock type other than 0, else "biz/allocation/w/insert.do".
    QString savePath() const;
    void handReceipt();

Q_SIGNALS:
    void changed();

private:
    bool applyFirstNonEmptyTagShelf(const BizTagList& tags);
    bool hasTagUnitMismatch(const BizTagList& tags) const;

    StockOutFormInputs _in;
    const LocalUnitBloc& _units;
    QString _outAllocType;
    QString _returnAllocType;
    QString _allocType;
    std::optional<QString> _sourceUnitType;
    std::shared_ptr<StockAllocationVo> _record;
    std::optional<Decimal> _singleWeight;
    std::optional<QString> _singleWeightUnit;
    std::shared_ptr<BaseProcessVo> _selectedProcess;
    BizTagRef _sourceTag;
    std::unique_ptr<BizTagBinderController> _tagController;
    ReportEmployeTypes _employeTypes;
};
