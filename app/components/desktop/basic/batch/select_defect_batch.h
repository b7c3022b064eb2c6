#pragma once

#include "components/desktop/basic/batch/select_ready_batch.h"

// Picks one entry of a list that mixes stock types, told apart by batch and stock type;
// one is always chosen while the list is not empty.
class SelectDefectBatch : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::optional<QString> batchId;
        qint64 stockType = 0;
        StockEntries batchList;
        std::optional<QString> unitId;
        std::function<void(const std::optional<QString>&)> onChanged;
        std::function<void(const StockEntryPtr&)> onBatchChanged;
        std::shared_ptr<MatBatchDao> batches;
    };
    explicit SelectDefectBatch(Config config, QWidget* parent = nullptr);

    void setConfig(Config config);
    std::optional<QString> selectedKey() const { return _selectedKey; }
    VMComboBox* comboBox() const { return _combo; }
    // "<batch id or default>_<stock type>".
    static QString entryKey(const StandardBatchVo& entry);
    void choose(const QString& value);

private:
    StockEntryPtr entryWithKey(const std::optional<QString>& key) const;
    void refresh();
    void report(const StockEntryPtr& entry);
    void scheduleSync();
    void sync();

    Config _config;
    std::optional<QString> _selectedKey;
    VMComboBox* _combo;
    int _generation = 0;
};
