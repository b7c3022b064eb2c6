#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class BizTagVo;
class QComboBox;
class QVBoxLayout;
class VMSwitch;

struct DesktopChangeShelfResult {
    QString shelfId;  // "" when none was chosen
    bool perTag = false;
    QHash<QString, std::optional<QString>> shelfIdsByTagId;
};

// The choice of the shelf dialog: one shelf for all tags, or one per tag.
class DesktopChangeShelfState {
public:
    // Tags without an id are left out; a repeated (trimmed) id counts once.
    explicit DesktopChangeShelfState(const std::vector<BizTagVo>& tags);

    const std::vector<BizTagVo>& tags() const { return _tags; }
    const std::optional<QString>& totalShelfId() const { return _totalShelfId; }
    bool perTag() const { return _perTag; }
    const QHash<QString, std::optional<QString>>& shelfIdsByTagId() const { return _shelfIdsByTagId; }
    std::optional<QString> shelfOf(const BizTagVo& tag) const;

    // Sets the total shelf and gives it to every tag.
    void setTotalShelfId(const std::optional<QString>& shelfId);
    void setPerTag(bool perTag);
    void setTagShelfId(const QString& tagId, const std::optional<QString>& shelfId);
    DesktopChangeShelfResult result() const;

private:
    void fill();

    std::vector<BizTagVo> _tags;
    std::optional<QString> _totalShelfId;
    bool _perTag = false;
    QHash<QString, std::optional<QString>> _shelfIdsByTagId;
};

// Chooses a new shelf for one or more tags; the opener posts the change.
class DesktopChangeShelfDialog : public QDialog {
    Q_OBJECT
public:
    // `shelves`: (id, name) of the shelves offered, already limited to the managed area.
    DesktopChangeShelfDialog(const std::vector<BizTagVo>& tags,
                             std::vector<std::pair<QString, QString>> shelves, QWidget* parent = nullptr);

    const DesktopChangeShelfState& state() const { return _state; }
    const std::optional<DesktopChangeShelfResult>& shelfResult() const { return _result; }
    QComboBox* totalShelfPicker() const { return _total; }
    void submit();

private:
    QComboBox* makePicker(const std::optional<QString>& selected, QWidget* parent);
    void rebuildTagList();

    DesktopChangeShelfState _state;
    std::vector<std::pair<QString, QString>> _shelves;
    std::optional<DesktopChangeShelfResult> _result;
    QComboBox* _total = nullptr;
    VMSwitch* _modeSwitch = nullptr;
    QWidget* _tagScroll = nullptr;
    QWidget* _tagList = nullptr;
    QVBoxLayout* _tagListLayout = nullptr;
};

// The enabled shelves of the local shelf dictionary in the managed area (or without one).
std::vector<std::pair<QString, QString>> desktopChangeShelfOptions(
    const QObject* context, const std::optional<QString>& managedAreaId);

QCoro::Task<std::optional<DesktopChangeShelfResult>> showDesktopChangeShelfDialog(
    QWidget* context, std::vector<BizTagVo> tags, std::optional<QString> managedAreaId);
