#pragma once

#include "components/common/machine_status/shelf_layout_math.h"
#include "model/basic/local/shelf_vo.h"
#include "model/machine_status/shelf_layout_group_vo.h"
#include "utils/json_value.h"

#include <QColor>
#include <QCoroTask>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CommonDialogButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// What the page hands the shelf layout group dialog.
struct ShelfLayoutGroupDialogInputs {
    QString areaId;
    double canvasWidth = 0;
    double canvasHeight = 0;
    std::optional<ShelfLayoutGroupVo> group;           // the board's copy; none for a new group
    std::optional<ShelfLayoutGroupVo> persistedGroup;  // its last saved copy
    int groupIndex = 0;
    std::vector<ShelfVo> shelves;  // persisted shelves of the area and those without an area
    // Factory and managed areas offered by the two choices, as (id, name).
    std::vector<std::pair<QString, QString>> factoryAreas;
    std::vector<std::pair<QString, QString>> managedAreas;
    std::function<void(const QString& areaId)> onSaved;
};

// The form values of the dialog.
struct ShelfLayoutGroupForm {
    QString factoryAreaId;
    std::optional<QString> warehsId;
    QString prefix = QStringLiteral("D");
    bool rowFirst = false;
    double width = ShelfLayoutMath::defaultGroupWidth;
    double height = ShelfLayoutMath::defaultGroupHeight;
    double cellGap = 8;
    qint64 columnCount = 2;
    qint64 startColumn = 1;
    bool reverseColumns = false;
    qint64 rowCount = 2;
    qint64 startRow = 1;
    bool reverseRows = false;

    static ShelfLayoutGroupForm of(const ShelfLayoutGroupDialogInputs& inputs);
};

// The preview of a form: every cell with what saving does with it. Its cells point into its
// own candidate list.
class ShelfLayoutGroupPreview {
public:
    static ShelfLayoutGroupPreview of(const ShelfLayoutGroupDialogInputs& inputs, const ShelfLayoutGroupForm& form);

    const std::vector<ShelfLayoutResolvedCell>& cells() const { return _cells; }
    bool validCount() const { return _validCount; }
    qint64 total() const { return _total; }
    qint64 conflicts() const { return _conflicts; }
    qint64 reused() const { return _reused; }
    qint64 kept() const { return _kept; }
    // The summary line and its colour.
    std::pair<QString, QColor> summary() const;
    bool canSave(const ShelfLayoutGroupForm& form) const;

    // The trimmed id of the given group; a non-empty one means edit mode.
    static QString currentGroupId(const ShelfLayoutGroupDialogInputs& inputs);
    // The form as a group at 0, 0 for the preview drawing.
    static ShelfLayoutGroupVo previewGroup(const ShelfLayoutGroupForm& form);
    // The ids of the group's shelves that no cell uses (none for a new group).
    QStringList detachedShelfIds(const ShelfLayoutGroupDialogInputs& inputs) const;
    // The save body, keys in the server's order.
    JsonObject payload(const ShelfLayoutGroupDialogInputs& inputs, const ShelfLayoutGroupForm& form) const;
    static QString statusText(ShelfLayoutPreviewStatus status);
    static QColor statusColor(ShelfLayoutPreviewStatus status);

private:
    std::shared_ptr<const std::vector<ShelfVo>> _candidates;
    std::vector<ShelfLayoutResolvedCell> _cells;
    bool _validCount = false;
    qint64 _total = 0;
    qint64 _conflicts = 0;
    qint64 _reused = 0;
    qint64 _kept = 0;
};

// The pan-and-zoom view of the preview drawing: a scale between 0.2 and 4 and the widget
// position of the drawing's origin. The viewport never leaves the drawing plus a free margin
// of 160 around it; along an axis where that box is smaller than the viewport it is centred.
struct ShelfLayoutPreviewView {
    static constexpr double minScale = 0.2, maxScale = 4, margin = 160;
    double scale = 1;
    QPointF offset;

    // The whole drawing with its margin, as large as the viewport allows within the scale limits.
    static ShelfLayoutPreviewView fitted(const QRectF& drawing, const QSizeF& viewport);
    // This view held to the scale limits and the margin box.
    ShelfLayoutPreviewView clamped(const QRectF& drawing, const QSizeF& viewport) const;
    // Zoomed by `factor` about the widget point `anchor`, which keeps its drawing point.
    ShelfLayoutPreviewView zoomed(double factor, QPointF anchor, const QRectF& drawing,
                                  const QSizeF& viewport) const;
    ShelfLayoutPreviewView panned(QPointF delta, const QRectF& drawing, const QSizeF& viewport) const;
    QPointF toDrawing(QPointF widgetPoint) const { return (widgetPoint - offset) / scale; }
};

// Creates or edits a shelf layout group: the settings on the left, the live preview of every
// cell on the right; saves the group with all its shelves in one request.
class DesktopShelfLayoutGroupDialog : public QWidget {
    Q_OBJECT

public:
    explicit DesktopShelfLayoutGroupDialog(ShelfLayoutGroupDialogInputs inputs, QWidget* parent = nullptr);
    ~DesktopShelfLayoutGroupDialog() override;

    const ShelfLayoutGroupForm& form() const { return _form; }
    const ShelfLayoutGroupPreview& preview() const { return *_preview; }
    CommonDialogButton* buttons() const { return _buttons; }
    QLabel* summaryLabel() const { return _summary; }
    // The preview drawing's widget and its current view.
    QWidget* previewCanvas() const { return _canvas; }
    ShelfLayoutPreviewView previewView() const;
    QCoro::Task<> submit();

private:
    void rebuild();
    QWidget* buildForm();

    ShelfLayoutGroupDialogInputs _in;
    ShelfLayoutGroupForm _form;
    std::unique_ptr<ShelfLayoutGroupPreview> _preview;
    bool _submitting = false;
    QLabel* _summary = nullptr;
    QWidget* _canvas = nullptr;
    CommonDialogButton* _buttons = nullptr;
};
