#pragma once

#include "model/machine_status/machine_area_region_vo.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The add or edit dialog of one area region. It works on a copy; the region reaches the board
// only through the result.
class DesktopMachineRegionDialog : public QWidget {
    Q_OBJECT

public:
    enum class Field { x, y, width, height };

    DesktopMachineRegionDialog(std::optional<MachineAreaRegionVo> region, double canvasWidth,
                               double canvasHeight, QWidget* parent = nullptr);

    static const QStringList& presetColors();
    // #347DE4 unless the text (one leading "#" dropped) is six hexadecimal digits.
    static QColor colorFromHex(const QString& text);
    // Trimmed, "#" in front, upper case; "#347DE4" when empty or no six-digit colour.
    static QString normalizeColorHex(const std::optional<QString>& text);
    // The value a field shows when missing, and its bounds on this canvas.
    static double defaultOf(Field field);
    static double clampField(Field field, double value, double canvasWidth, double canvasHeight);

    const MachineAreaRegionVo& workingCopy() const { return _region; }
    // Receives the region on save, an invalid value when closed; the workspace dialog's
    // completion unless replaced.
    std::function<void(const QVariant&)> complete;

private:
    void refreshSwatches();
    void save();

    MachineAreaRegionVo _region;
    double _canvasWidth;
    double _canvasHeight;
    QLineEdit* _name = nullptr;
    QLabel* _nameError = nullptr;
    QLineEdit* _color = nullptr;
    std::vector<QPushButton*> _swatches;
};
