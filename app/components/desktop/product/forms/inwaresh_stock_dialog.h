#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/product/forms/production_report_session.h"
#include "state/value_notifier.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class AsyncCommonDialogButton;
class BizTagBinder;
class BizTagBinderController;
struct BizTagBinderOptions;
struct BizTagBinderServices;
class DecimalBox;
class FeedbackHistoryList;
class LocalUnitBloc;
class MatBatchDao;
class NodeOperationReceipt;
class ProductionReportSourceTags;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class ReportingMaterialActions;
class StandardBatchVo;
class StockAllocationVo;
class StockVo;
class TaskVo;
class MatBatchVo;

using InwareshStockDialogInputs = ProductionReportInputs;

// The desktop production report: one node's qualified output with its process rows, the
// material it consumed, batch, shelf, weight and the tags that carry it, posted as one
// movement record. Completes its workspace dialog with true after a successful save.
class InwareshStockDialog : public QWidget {
    Q_OBJECT
public:
    InwareshStockDialog(InwareshStockDialogInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~InwareshStockDialog() override;
    // The form lays out across the whole dialog width, not at its narrowest.
    QSize sizeHint() const override;

    const std::shared_ptr<StockAllocationVo>& allocationVo() const { return _s->record(); }
    const std::vector<std::shared_ptr<StockVo>>& children() const { return _s->children(); }
    bool childrenLoaded() const { return _s->childrenLoaded(); }
    bool batchAreaReady() const { return _batchAreaReady; }
    bool allowPredecessorStock() const { return _s->allowPredecessorStock(); }
    int taskCount() const { return _s->taskCount(); }
    const ProductionReportTaskContent& taskContent() const { return _s->taskContent(); }
    bool showHistory() const { return _showHistory; }
    QString title() const { return _s->title(); }
    ProductionReportSession& session() const { return *_s; }

    InputUnitNumber2* numberInput() const { return _numberInput; }
    QWidget* weightFields() const { return _weightFields; }
    QLabel* batchLoadingLabel() const { return _batchLoading; }
    QTableWidget* processTable() const { return _processTable; }
    QTableWidget* materialTable() const { return _materialTable; }
    QWidget* processSection() const { return _processSection; }
    QWidget* materialSourceBox() const { return _materialSource; }
    QPushButton* historyButton() const { return _historyButton; }
    FeedbackHistoryList* historyList() const { return _history; }
    BizTagBinder* tagBinder() const { return _binder; }
    AsyncCommonDialogButton* saveButton() const { return _button; }

    // The worker's edits, as the inputs report them.
    void quantityChanged(const std::optional<Decimal>& quantity, const std::optional<QString>& unitId);
    void rowQualifiedChanged(int row, const std::optional<Decimal>& value);
    void rowBadChanged(int row, const std::optional<Decimal>& value);
    void groupChosen(qint64 groupNo);
    void taskChosen(std::shared_ptr<TaskVo> task);
    void calculateNumberByWeight();
    // The binder's callbacks.
    void tagsChanged(const BizTagList& tags);
    void tagAppended(const BizTagList& tags);

    // Whether the report was stored (the dialog is then completed).
    QCoro::Task<bool> save();

Q_SIGNALS:
    void refreshed();
    void childrenArrived();
    void taskContentArrived();

private:
    void buildStatic();
    BizTagBinderOptions binderOptions();
    void refresh();
    void refreshProcessSection();
    void refreshMaterialTable();
    void refreshBatchArea();
    void refreshHistory();
    bool alive() const;
    QWidget* processRow(int row, int column);
    QWidget* materialCell(int row, int column);
    InputUnitNumberConfig consumeConfig(int row);

    // The record and every step over it.
    std::unique_ptr<ProductionReportSession> _s;
    const ProductionReportInputs& _in;
    AppClock& _clock;
    const LocalUnitBloc& _units;
    bool _batchAreaReady = false;
    bool _batchReadyScheduled = false;
    std::unique_ptr<BizTagBinderServices> _binderServices;
    bool _showHistory = false;

    QVBoxLayout* _body = nullptr;
    InputUnitNumber2* _numberInput = nullptr;
    QWidget* _weightFields = nullptr;
    QWidget* _weightSpacer = nullptr;
    DecimalBox* _weightBox = nullptr;
    QWidget* _materialSource = nullptr;
    QWidget* _batchArea = nullptr;
    QVBoxLayout* _batchLayout = nullptr;
    QLabel* _batchLoading = nullptr;
    QWidget* _batchControl = nullptr;
    bool _batchShowsLinker = false;
    QWidget* _processSection = nullptr;
    QWidget* _groupBox = nullptr;
    QTableWidget* _processTable = nullptr;
    QTableWidget* _materialTable = nullptr;
    QWidget* _materialSection = nullptr;
    BizTagBinder* _binder = nullptr;
    ReportingMaterialActions* _actions = nullptr;
    QPushButton* _historyButton = nullptr;
    FeedbackHistoryList* _history = nullptr;
    AsyncCommonDialogButton* _button = nullptr;
    int _shownProcessRows = -1;
    QString _shownProcessKeys;
    int _shownMaterialRows = -1;
    QString _shownSourceType;
};
