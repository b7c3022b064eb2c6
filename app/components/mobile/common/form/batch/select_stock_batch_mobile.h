#pragma once

#include <QCoroTask>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class MatBatchDao;
class MatBatchVo;
class MobileFieldFrame;
class StandardBatchVo;

using MobileStockEntry = std::shared_ptr<StandardBatchVo>;
using MobileStockEntries = std::vector<MobileStockEntry>;

// One stock batch on one line: "#code  ", the stock type when given, and "剩 …" or "已领 …".
class ShowBatchMobile : public QLabel {
    Q_OBJECT
public:
    ShowBatchMobile(const StandardBatchVo& entry, bool received, const std::optional<QString>& unitId,
                    bool showStockType, QWidget* parent = nullptr);
};

// The framed drop-down the stock batch pickers share: a placeholder or the chosen line, and a
// menu of keyed entries that fills the field's width.
class MobileBatchMenuField : public QWidget {
    Q_OBJECT
public:
    using Row = std::pair<QString, MobileStockEntry>;

    QLabel* placeholder() const { return _placeholder; }
    // The rows offered, by key, in menu order.
    const std::vector<Row>& rows() const { return _rows; }
    std::optional<QString> currentKey() const { return _currentKey; }
    QListWidget* openMenu();
    QListWidget* menu() const { return _menu && _menu->isVisible() ? _menu.data() : nullptr; }
    // Picks the row of the key as a tap in the menu would.
    void pickKey(const QString& key);

protected:
    explicit MobileBatchMenuField(QWidget* parent);
    ~MobileBatchMenuField() override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showRows(std::vector<Row> rows, std::optional<QString> currentKey, bool received,
                  std::optional<QString> unitId, bool showStockType);
    virtual void picked(const QString& key) = 0;
    MobileStockEntry entryOfKey(const std::optional<QString>& key) const;
    // Fills in the batch records of the lines; true when one got its record.
    static QCoro::Task<bool> hydrate(std::shared_ptr<MatBatchDao> dao, MobileStockEntries lines,
                                     std::function<bool(const StandardBatchVo&)> where);

    std::optional<QString> _currentKey;

private:
    MobileFieldFrame* _frame;
    QWidget* _content;
    QLabel* _placeholder;
    QPointer<ShowBatchMobile> _shown;
    QPointer<QListWidget> _menu;
    std::vector<Row> _rows;
    bool _received = false;
    std::optional<QString> _unitId;
    bool _showStockType = false;
};

struct SelectReadyBatchMobileConfig {
    std::optional<QString> preferredBatchId;
    // The chosen batch; nothing is also the node's default batch.
    std::optional<QString> batchId;
    std::function<void(const std::optional<QString>&)> onChanged;
    // Told just before onChanged.
    std::function<void(const MobileStockEntry&)> onBatchChanged;
    MobileStockEntries batchs;
    std::optional<QString> unitId;
    bool received = false;
    // -1: every stock type above 0.
    qint64 stockType = 0;
    // Loads the entries' batch records; the pickers of one form share one to share loads.
    std::shared_ptr<MatBatchDao> batches;
};

// Picks one of a node's stock entries of one stock type, preselecting the preferred or first
// one a frame after each rebuild, and reports the choice again once the batch records are in.
class SelectReadyBatchMobile : public MobileBatchMenuField {
    Q_OBJECT
public:
    explicit SelectReadyBatchMobile(SelectReadyBatchMobileConfig config, QWidget* parent = nullptr);

    void setConfig(SelectReadyBatchMobileConfig config);
    std::optional<QString> currentId() const { return _currentId; }
    // The menu key of an entry: id (or "default"), stock type and its own position in the list.
    QString uniqueKey(const MobileStockEntry& entry) const;

protected:
    void picked(const QString& key) override;

private:
    bool isMatch(qint64 stockType) const;
    MobileStockEntry findBatchByValue(const std::optional<QString>& batchId) const;
    void initByBatchs();
    void selectMatBatchs();
    void report(const MobileStockEntry& entry, const std::optional<QString>& id);
    void refresh();

    SelectReadyBatchMobileConfig _config;
    std::optional<QString> _currentId;
};

struct SelectDefectBatchMobileConfig {
    std::optional<QString> batchId;
    qint64 stockType = 0;
    std::function<void(const std::optional<QString>&)> onChanged;
    std::function<void(const MobileStockEntry&)> onBatchChanged;
    MobileStockEntries batchs;
    std::optional<QString> unitId;
    std::shared_ptr<MatBatchDao> batches;
};

// Picks one of the stock held for repair at a node, of any stock type; a non-empty list
// always ends with a choice.
class SelectDefectBatchMobile : public MobileBatchMenuField {
    Q_OBJECT
public:
    explicit SelectDefectBatchMobile(SelectDefectBatchMobileConfig config, QWidget* parent = nullptr);

    void setConfig(SelectDefectBatchMobileConfig config);
    static QString keyOf(const StandardBatchVo& entry);

protected:
    void picked(const QString& key) override;

private:
    void initByBatchs();
    void selectMatBatchs();
    void report(const MobileStockEntry& entry);
    void refresh();

    SelectDefectBatchMobileConfig _config;
};

// Loads once the batches a node handed on to the next node and offers them as received
// amounts of ordinary stock.
class SelectUsedDistributedBatchMobile : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::optional<QString> batchId;
        std::function<void(const std::optional<QString>&)> onChanged;
        std::optional<QString> unitId;
        QString nodeId;
        QString nextNodeId;
        std::shared_ptr<MatBatchDao> batches;
    };
    explicit SelectUsedDistributedBatchMobile(Config config, QWidget* parent = nullptr);

    void setConfig(Config config);
    SelectReadyBatchMobile* picker() const { return _picker; }
    const MobileStockEntries& loaded() const { return _loaded; }

private:
    QCoro::Task<> selectBatchs();
    SelectReadyBatchMobileConfig pickerConfig() const;

    Config _config;
    MobileStockEntries _loaded;
    SelectReadyBatchMobile* _picker;
};
