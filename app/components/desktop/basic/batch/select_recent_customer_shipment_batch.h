#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class SelectBox;
class StandardBatchVo;
struct SelectBoxConfig;
struct SelectBoxItem;

struct SelectRecentCustomerShipmentBatchConfig {
    // The batches recently shipped to the line's customer, in the host's order.
    std::vector<std::shared_ptr<StandardBatchVo>> batchList;
    std::optional<QString> batchId;
    std::function<void(const std::shared_ptr<StandardBatchVo>&)> onChanged;
};

// Picks the batch a returned line was shipped in, among the list the host loaded. It loads
// nothing itself and reports none as soon as the text stops naming the chosen batch.
class SelectRecentCustomerShipmentBatch : public QWidget {
    Q_OBJECT
public:
    using Entry = std::shared_ptr<StandardBatchVo>;
    static constexpr int kMaxRows = 50;

    SelectRecentCustomerShipmentBatch(SelectRecentCustomerShipmentBatchConfig config, AppClock& clock,
                                      QWidget* parent = nullptr);
    explicit SelectRecentCustomerShipmentBatch(SelectRecentCustomerShipmentBatchConfig config,
                                               QWidget* parent = nullptr);
    ~SelectRecentCustomerShipmentBatch() override;

    // A rebuild by the host: another batch id or other entries take over the choice after the
    // frame; the same ones keep what the user is typing.
    void setConfig(SelectRecentCustomerShipmentBatchConfig config);
    SelectBox* selectBox() const { return _box; }
    const Entry& chosen() const { return _chosen; }

private:
    SelectBoxConfig boxConfig();
    QList<SelectBoxItem> items() const;
    void syncSelection();
    void onTextChanged(bool userEdit);

    SelectRecentCustomerShipmentBatchConfig _config;
    SelectBox* _box = nullptr;
    Entry _chosen;
    int _syncGeneration = 0;
};
