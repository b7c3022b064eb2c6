#pragma once

#include "components/desktop/basic/batch/select_ready_batch.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class MatBatchVo;
class QToolButton;
class RadioButtonGroup;
class TextInput;
class VMComboBox;

// What the linker tells its host: the batch to use, the source batch to derive from, the
// memo and the typed suffix of a new derived batch.
struct BatchLinkDecision {
    std::shared_ptr<MatBatchVo> batch;
    std::optional<QString> expandByBatchId;
    std::optional<QString> memo;
    std::optional<QString> suffix;
    bool operator==(const BatchLinkDecision& other) const;
};

struct BatchLinkerConfig {
    QString nodeId;
    QString unitId;
    StockEntries batchList;
    std::function<void(const BatchLinkDecision&)> onChanged;
};

// Ties received goods to their material's batch: pass the source batch on ("传递") or derive
// a batch from it ("衍生") with an automatic or typed suffix, or reuse one derived before.
// It reports a decision only when it differs from the last one, so a host that rebuilds
// it on every report does not loop.
class BatchLinker : public QWidget {
    Q_OBJECT
public:
    explicit BatchLinker(BatchLinkerConfig config, QWidget* parent = nullptr);

    void setConfig(BatchLinkerConfig config);

    int linkMode() const { return _mode; }
    bool customSuffix() const { return _customSuffix; }
    StockEntryPtr currentSource() const { return _source; }
    const std::vector<std::shared_ptr<MatBatchVo>>& derivedBatches() const { return _derived; }
    // "5*" for a source whose record has expandNum 4; "1*" without.
    QString expandText() const;
    bool isUnitMatch() const;
    BatchLinkDecision decision() const;

    // The user's reactions.
    void chooseMode(int mode);
    void chooseSource(const StockEntryPtr& entry);
    void chooseDerived(const std::shared_ptr<MatBatchVo>& batch);
    void toggleSuffix();
    void typeSuffix(const QString& suffix);
    void typeMemo(const QString& memo);

    RadioButtonGroup* modeGroup() const { return _modeGroup; }
    VMComboBox* sourceBox() const { return _sourceBox; }
    VMComboBox* derivedBox() const { return _derivedBox; }
    TextInput* suffixInput() const { return _suffixInput; }
    TextInput* memoInput() const { return _memoInput; }

private:
    void setCurBatchVo(const StockEntryPtr& entry);
    void selectExpandBatchs();
    void refresh();
    void report();

    BatchLinkerConfig _config;
    StockEntryPtr _source;
    int _mode = 0;
    bool _customSuffix = false;
    std::vector<std::shared_ptr<MatBatchVo>> _derived;
    std::shared_ptr<MatBatchVo> _chosenDerived;
    std::optional<QString> _memo;
    std::optional<QString> _suffix;
    std::optional<BatchLinkDecision> _reported;
    int _loadGeneration = 0;

    RadioButtonGroup* _modeGroup = nullptr;
    VMComboBox* _sourceBox = nullptr;
    QWidget* _deriveArea = nullptr;
    VMComboBox* _derivedBox = nullptr;
    TextInput* _suffixInput = nullptr;
    QToolButton* _toggle = nullptr;
    TextInput* _memoInput = nullptr;
};
