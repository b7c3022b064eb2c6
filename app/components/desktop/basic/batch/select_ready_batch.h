#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MatBatchDao;
class StandardBatchVo;
class VMComboBox;

using StockEntries = std::vector<std::shared_ptr<StandardBatchVo>>;
using StockEntryPtr = std::shared_ptr<StandardBatchVo>;

struct SelectReadyBatchConfig {
    // None: the default batch.
    std::optional<QString> batchId;
    // Preferred when nothing is chosen.
    std::optional<QString> focusBatchId;
    StockEntries batchList;
    // -1: every stock type above 0.
    qint64 stockType = 0;
    std::optional<QString> unitId;
    bool taken = false;
    bool isExpanded = false;
    std::function<void(const std::optional<QString>&)> onChanged;
    // Told before onChanged.
    std::function<void(const StockEntryPtr&)> onBatchChanged;
    // Loads the batch records of the entries; pickers of one form share one to share loads.
    std::shared_ptr<MatBatchDao> batches;
};

// Picks one of a node's stock entries of one stock type. It preselects the preferred or
// first batch one frame after it is made (and after each rebuild), fills in the entries'
// batch records and then reports the choice again with its record.
class SelectReadyBatch : public QWidget {
    Q_OBJECT
public:
    explicit SelectReadyBatch(SelectReadyBatchConfig config, QWidget* parent = nullptr);

    void setConfig(SelectReadyBatchConfig config);
    std::optional<QString> selected() const { return _selected; }
    VMComboBox* comboBox() const { return _combo; }
    // The combo value of an entry: its batch id, "0" for the default batch.
    static QString comboValue(const std::optional<QString>& batchId);
    // Chooses a combo value as the user would ("0" means the default batch).
    void choose(const QString& value);

private:
    bool matches(const StandardBatchVo& entry) const;
    StockEntryPtr entryOf(const std::optional<QString>& batchId) const;
    void refresh();
    void report(const StockEntryPtr& entry, const std::optional<QString>& batchId);
    void scheduleSelection();
    void initialSelection();

    SelectReadyBatchConfig _config;
    std::optional<QString> _selected;
    VMComboBox* _combo;
    int _generation = 0;
};

// Loads the batches a node handed on to a next node, once, and offers them as taken amounts.
class SelectUsedDistributedBatch : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::optional<QString> batchId;
        std::function<void(const std::optional<QString>&)> onChanged;
        std::function<void(const StockEntryPtr&)> onBatchChanged;
        std::optional<QString> unitId;
        QString nodeId;
        QString nextNodeId;
        std::shared_ptr<MatBatchDao> batches;
    };
    explicit SelectUsedDistributedBatch(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    SelectReadyBatch* picker() const { return _picker; }
    const StockEntries& loaded() const { return _loaded; }

private:
    SelectReadyBatchConfig pickerConfig() const;

    Config _config;
    StockEntries _loaded;
    SelectReadyBatch* _picker;
};
