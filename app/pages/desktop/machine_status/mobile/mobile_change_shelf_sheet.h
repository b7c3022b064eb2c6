#pragma once

#include "model/biz/biz_tag_vo.h"

#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

// What "确定" of the mobile change-shelf sheet hands back.
struct MobileChangeShelfResult {
    QString shelfId;  // "" when none was chosen
    bool perTag = false;
    QMap<QString, std::optional<QString>> shelfIdsByTagId;  // by trimmed tag id
};

// A shelf picker of one managed area (parent, managed area id, current shelf id, change
// callback); it reports the chosen shelf's trimmed id, none when cleared.
using MobileShelfPicker = std::function<QWidget*(
    QWidget* parent, const std::optional<QString>& managedAreaId, const std::optional<QString>& shelfId,
    std::function<void(const std::optional<QString>&)> onChanged)>;
// "库位" over the local shelf dictionary, limited to the managed area; not required.
QWidget* selectShelfMobile(QWidget* parent, const std::optional<QString>& managedAreaId,
                           const std::optional<QString>& shelfId,
                           std::function<void(const std::optional<QString>&)> onChanged);

// One tag of the per-tag mode: its number and its own shelf picker.
class MobileTagShelfSelectCard : public QWidget {
    Q_OBJECT

public:
    MobileTagShelfSelectCard(const BizTagVo& tag, const std::optional<QString>& managedAreaId,
                             const std::optional<QString>& currentShelfId,
                             std::function<void(const std::optional<QString>&)> onChanged,
                             const MobileShelfPicker& picker, QWidget* parent = nullptr);
};

// The bottom sheet "更改库位" of the mobile board: one total shelf, or for several tags a
// shelf per tag. It rebuilds itself on every change; "确定" closes it with the choice.
class MobileChangeShelfSheet : public QWidget {
    Q_OBJECT

public:
    // `tags` are the distinct tags of the lot.
    MobileChangeShelfSheet(std::vector<BizTagVo> tags, std::optional<QString> managedAreaId,
                           MobileShelfPicker picker, QWidget* parent = nullptr);

    // The sheet's share of the screen's height.
    static double heightShare(bool perTag) { return perTag ? 0.82 : 0.46; }
    // The subtitle: one tag's number, else "共 N 张标签".
    static QString subtitle(const std::vector<BizTagVo>& tags);

    const std::optional<QString>& totalShelfId() const { return _totalShelfId; }
    bool perTag() const { return _perTag; }
    const QMap<QString, std::optional<QString>>& shelfIdsByTagId() const { return _shelfIdsByTagId; }
    MobileChangeShelfResult result() const;

    // A new total shelf fills every tag's shelf.
    void chooseTotalShelf(const std::optional<QString>& shelfId);
    // Turning per-tag on while a total shelf is chosen starts every tag on it.
    void setPerTag(bool perTag);
    void chooseTagShelf(const QString& tagId, const std::optional<QString>& shelfId);
    // Closes the sheet with the choice.
    void confirm();

private:
    void scheduleRebuild();
    void rebuild();

    std::vector<BizTagVo> _tags;
    std::optional<QString> _managedAreaId;
    MobileShelfPicker _picker;
    std::optional<QString> _totalShelfId;
    bool _perTag = false;
    QMap<QString, std::optional<QString>> _shelfIdsByTagId;
    QWidget* _body = nullptr;
    QVBoxLayout* _column = nullptr;
    bool _rebuildPending = false;
};
