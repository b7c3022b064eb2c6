#pragma once

#include "components/desktop/basic/local/master_data_dialog.h"

#include <QString>
#include <optional>

class MasterDataDialogs;
class QPushButton;

namespace unit_dialog_rules {

// The unit name's check: "此字段为必填项" for an empty or blank name, "此字段不能包含（）"
// for one with a full-width or ASCII bracket; none when it passes.
std::optional<QString> nameError(const QString& name);
// The name after a change of unit type: every "(…)" part removed (shortest match).
QString strippedName(const QString& name);

}  // namespace unit_dialog_rules

// Adds or edits a unit of measure; a stored unit keeps its type.
class AddUnitDialog : public MasterDataDialog {
    Q_OBJECT
public:
    explicit AddUnitDialog(const BasicLocalVo* record = nullptr, MasterDataDialogs* dialogs = nullptr,
                           QWidget* parent = nullptr);
    // A pick in "单位类型" (add mode): none sets "B"; the name loses its bracketed parts.
    void chooseType(const std::optional<QString>& type);

protected:
    void buildForm(QWidget* form, QVBoxLayout* rows) override;

private:
    MasterDataDialogs* _dialogs;
};

// Adds or edits a tooling. An edit shows a ring while it reads the tooling and, when that
// fails, only "重新读取工装"; nothing can be saved until a read succeeds.
class AddToolingDialog : public MasterDataDialog {
    Q_OBJECT
public:
    explicit AddToolingDialog(const BasicLocalVo* record = nullptr, MasterDataDialogs* dialogs = nullptr,
                              QWidget* parent = nullptr);
    bool loadFailed() const { return _loadFailed; }
    QPushButton* retryButton() const { return _retry; }

protected:
    void buildForm(QWidget* form, QVBoxLayout* rows) override;
    bool validateForm() override;
    JsonValue saveBody() const override;
    void reloadFinished(bool gotRecord) override;
    bool canSave() const override { return !_loadFailed; }
    void onSaved(const BasicLocalVoPtr& record) override;

private:
    MasterDataDialogs* _dialogs;
    bool _loadFailed = false;
    QPushButton* _retry = nullptr;
};
