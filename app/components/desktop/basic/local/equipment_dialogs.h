#pragma once

#include "components/desktop/basic/local/master_data_dialog.h"

#include <QString>
#include <optional>

class MasterDataDialogs;

namespace shelf_dialog_rules {

// A size as the shelf form shows it: none as 0, whole values without decimals, others in the
// shortest text that reads back the same.
QString dimensionText(std::optional<double> value);
// "请输入有效尺寸", "不能小于<min>", or none.
std::optional<QString> dimensionError(const QString& text, double minimum);
// The size a text sets: the trimmed text read as a number, none when it is not a finite one.
std::optional<double> dimensionValue(const QString& text);

}  // namespace shelf_dialog_rules

// Adds or edits a machine; a new one starts in the factory area handed in.
class AddMachineDialog : public MasterDataDialog {
    Q_OBJECT
public:
    explicit AddMachineDialog(const BasicLocalVo* record = nullptr,
                              std::optional<QString> factoryAreaId = std::nullopt,
                              MasterDataDialogs* dialogs = nullptr, QWidget* parent = nullptr);

protected:
    void buildForm(QWidget* form, QVBoxLayout* rows) override;

private:
    MasterDataDialogs* _dialogs;
};

// Adds or edits a machine type with the size its machines take on the floor plan; the size
// is always sent, held to the plan's limits.
class AddMachineTypeDialog : public MasterDataDialog {
    Q_OBJECT
public:
    explicit AddMachineTypeDialog(const BasicLocalVo* record = nullptr, QWidget* parent = nullptr);

protected:
    void buildForm(QWidget* form, QVBoxLayout* rows) override;
    JsonValue saveBody() const override;
};

// Adds or edits a shelf with its floor-plan size; opened from the board with the shelf as
// the board last saved it, it keeps the board's size and sends the saved position.
class AddShelfDialog : public MasterDataDialog {
    Q_OBJECT
public:
    explicit AddShelfDialog(const BasicLocalVo* record = nullptr,
                            std::optional<QString> factoryAreaId = std::nullopt,
                            const BasicLocalVo* persistedLayout = nullptr,
                            MasterDataDialogs* dialogs = nullptr, QWidget* parent = nullptr);

protected:
    void buildForm(QWidget* form, QVBoxLayout* rows) override;
    JsonValue saveBody() const override;
    void applyLoaded(const JsonObject& body) override;

private:
    void applyDefaultLayoutSize();

    MasterDataDialogs* _dialogs;
    std::optional<JsonObject> _persisted;
};
