#pragma once

#include "components/desktop/product/forms/production_report_session.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class AppClock;
class BatchLinkerMobile;
class BizTagBinderMobile;
struct BizTagBinderOptions;
class InputUnitNumber2;
struct InputUnitNumberConfig;
class InwarehsWeightFields;
class IssuedMaterialAmount;
class ProcessFeedbackCard;
class QPushButton;
class QVBoxLayout;
class ReportingMaterialActions;
class SelectPhysicalBatchRouteMobile;
class SelectReadyBatchMobile;
class StandardBatchVo;

// The production report as a full mobile page: the same record and steps as the desktop
// dialog, laid out top to bottom; pops itself with true after a successful report.
class InwarehsStockDialogMobile : public QWidget {
    Q_OBJECT
public:
    InwarehsStockDialogMobile(ProductionReportInputs inputs, AppClock& clock, QWidget* parent = nullptr);
    ~InwarehsStockDialogMobile() override;

    ProductionReportSession& session() const { return *_s; }
    InputUnitNumber2* numberInput() const { return _numberInput; }
    InwarehsWeightFields* weightFields() const { return _weightFields; }
    ProcessFeedbackCard* processCard() const { return _processCard; }
    QWidget* materialSection() const { return _materialSection; }
    // The consumption inputs of the material cards, in row order.
    QList<InputUnitNumber2*> consumeInputs() const { return _consumeInputs; }
    // The batch pickers and issued amounts of the material cards, in row order.
    QList<SelectReadyBatchMobile*> materialBatchPickers() const { return _batchPickers; }
    QList<IssuedMaterialAmount*> issuedAmounts() const { return _issuedAmounts; }
    // The output batch: the linker while material batches can be linked, else the route picker.
    BatchLinkerMobile* batchLinker() const;
    SelectPhysicalBatchRouteMobile* routeBatchPicker() const;
    ReportingMaterialActions* materialActions() const { return _actions; }
    QPushButton* submitButton() const { return _submit; }
    BizTagBinderMobile* tagBinder() const { return _binder; }

    // Whether the report was stored (the page then pops with true).
    QCoro::Task<bool> save();

Q_SIGNALS:
    void refreshed();

private:
    BizTagBinderOptions binderOptions();
    InputUnitNumberConfig numberConfig();
    void refresh();
    void scheduleRebuild();
    void rebuildLower();
    QWidget* buildInfoSection();
    QWidget* buildMaterialEntryCard(int row);
    QWidget* buildMaterialBatchPicker(int row, QWidget* card);
    void refreshBatchArea();
    // The rows' batch choices, kept while the materials and their source stay the same so
    // that the batch records loaded for them are loaded once.
    void refreshMaterialEntries();
    bool shown() const;

    std::unique_ptr<ProductionReportSession> _s;
    AppClock& _clock;
    QVBoxLayout* _lower = nullptr;
    InputUnitNumber2* _numberInput = nullptr;
    InwarehsWeightFields* _weightFields = nullptr;
    QWidget* _weightHolder = nullptr;
    QVBoxLayout* _weightLayout = nullptr;
    QPointer<ProcessFeedbackCard> _processCard;
    QPointer<QWidget> _materialSection;
    QList<InputUnitNumber2*> _consumeInputs;
    QList<SelectReadyBatchMobile*> _batchPickers;
    QList<IssuedMaterialAmount*> _issuedAmounts;
    QWidget* _batchArea = nullptr;
    QVBoxLayout* _batchLayout = nullptr;
    QPointer<QWidget> _batchControl;
    bool _batchShowsLinker = false;
    ReportingMaterialActions* _actions = nullptr;
    QString _entriesKey;
    std::vector<std::vector<std::shared_ptr<StandardBatchVo>>> _materialEntries;
    QPushButton* _submit = nullptr;
    BizTagBinderMobile* _binder = nullptr;
    quint64 _materialGeneration = 0;
    bool _rebuildScheduled = false;
    bool _closed = false;
};
