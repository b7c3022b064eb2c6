#pragma once

#include "components/desktop/basic/local/master_data_dialog.h"
#include "model/biz/process/base_process_vo.h"

#include <QList>
#include <QString>
#include <optional>

class MasterDataDialogs;
class QGridLayout;
class TextInput;

// The step rows of a process template and the rules that keep its groups whole: one
// employee type and one machine type per group, group 1 (the main process) never empty.
namespace process_template_rules {

// A new step of the main group, required, with its own row key.
BaseProcessVo defaultStep(const QString& rowKey);
// The rows of a stored template: a copy of its steps, or one default step when it has none.
QList<BaseProcessVo> rowsOf(const JsonObject& templateMap, const QString& rowKey);
// The first row of its group (the group label shows only there).
bool isFirstInGroup(const QList<BaseProcessVo>& rows, int index);
// Moves a row into a group; joining a group that has rows takes that group's types.
void changeGroup(QList<BaseProcessVo>& rows, int index, qint64 groupNo);
// Sets a type on every row of the changed row's group.
void changeGroupEmployeeType(QList<BaseProcessVo>& rows, int index, const std::optional<QString>& id);
void changeGroupMachineType(QList<BaseProcessVo>& rows, int index, const std::optional<QString>& id);
// Why the row may not be removed ("请至少保留主工序组1的一道工序"), or none.
std::optional<QString> deleteRefusal(const QList<BaseProcessVo>& rows, int index);
// The version field's message: "此字段为必填项", "不能与原版本号相同", or none.
std::optional<QString> versionError(const QString& text, const std::optional<QString>& stored, bool editing);

// What a save sends: the rows ordered by group (stable), their parents cleared and a wages
// way on each; or the warning that stops it.
struct SavePlan {
    std::optional<QString> warning;
    QList<BaseProcessVo> rows;
};
SavePlan planSave(QList<BaseProcessVo> rows);

}  // namespace process_template_rules

// Adds or edits a process template: its name, its version (changed only with "修改版本号"
// while editing) and its steps in process groups.
class AddProcessTemplateDialog : public MasterDataDialog {
    Q_OBJECT
public:
    explicit AddProcessTemplateDialog(const BasicLocalVo* record = nullptr,
                                      MasterDataDialogs* dialogs = nullptr, QWidget* parent = nullptr);

    const QList<BaseProcessVo>& rows() const { return _rows; }
    bool structureChange() const { return _structureChange; }
    const std::optional<QString>& storedVersion() const { return _storedVersion; }
    // "修改版本号".
    void setStructureChange(bool on);
    void addRowBelow(int index);
    void removeRow(int index);
    void setRowGroup(int index, qint64 groupNo);
    void setRowEmployeType(int index, const std::optional<QString>& id);
    void setRowMachineType(int index, const std::optional<QString>& id);
    // The last warning shown.
    const QString& warning() const { return _warning; }

protected:
    void buildForm(QWidget* form, QVBoxLayout* rows) override;
    bool validateForm() override;
    JsonValue saveBody() const override;
    void applyLoaded(const JsonObject& body) override;

private:
    QString nextRowKey();
    void showWarning(const QString& text);
    void buildStepTable(QWidget* form, QVBoxLayout* rows);

    MasterDataDialogs* _dialogs;
    QList<BaseProcessVo> _rows;
    std::optional<QString> _storedVersion;
    bool _structureChange;
    qint64 _rowKeys = 0;
    QString _warning;
    TextInput* _version = nullptr;
};
