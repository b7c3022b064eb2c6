#pragma once

#include "components/desktop/product/forms/production_report_session.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class AppClock;
class BizTagBinderMobile;
struct BizTagBinderOptions;
class InputUnitNumber2;
struct InputUnitNumberConfig;
class InwarehsWeightFields;
class ProcessFeedbackCard;
class QPushButton;
class QVBoxLayout;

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
    QPushButton* _submit = nullptr;
    BizTagBinderMobile* _binder = nullptr;
    quint64 _materialGeneration = 0;
    bool _rebuildScheduled = false;
    bool _closed = false;
};
