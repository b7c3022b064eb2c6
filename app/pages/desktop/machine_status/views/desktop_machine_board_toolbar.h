#pragma once

#include "pages/desktop/machine_status/machine_status_page_logic.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QDoubleSpinBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

// The command strip above the floor plan. It holds no logic: each control raises the action
// the page registered under its key, and what is shown and enabled comes from
// desktopMachineBoardControls.
class DesktopMachineBoardToolbar : public QWidget {
    Q_OBJECT

public:
    explicit DesktopMachineBoardToolbar(QWidget* parent = nullptr);

    void setAction(const QString& key, std::function<void()> action) {
        _actions.insert(key, std::move(action));
    }
    void setQueryAction(std::function<void(const QString&)> action) { _onQuery = std::move(action); }
    void setZoomAction(std::function<void(double)> action) { _onZoom = std::move(action); }
    void setCanvasSizeAction(std::function<void(std::optional<double>, std::optional<double>)> action) {
        _onCanvasSize = std::move(action);
    }
    void setGateText(std::function<QString(const QString&)> lookup) { _gateText = std::move(lookup); }

    void update(const MachineStatusBoardState& state, const DesktopMachineBoardToolbarFlags& flags,
                double scale);

    QAbstractButton* button(const QString& key) const { return _buttons.value(key); }
    QLineEdit* queryInput() const { return _query; }
    QLineEdit* zoomInput() const { return _zoom; }
    // The canvas settings' boxes and gate button (built when the flyout first opens).
    QMenu* canvasSettingsMenu() const { return _settingsMenu; }
    QDoubleSpinBox* canvasWidthInput() const { return _width; }
    QDoubleSpinBox* canvasHeightInput() const { return _height; }
    QPushButton* gateButton() const { return _gate; }

    void commitZoom();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* addButton(QHBoxLayout* row, const QString& key, bool primary = false);
    QToolButton* addGroup(QHBoxLayout* row, const QString& key, const QString& mainKey,
                          const QStringList& itemKeys);
    void raise(const QString& key);
    void buildSettings();

    QHash<QString, std::function<void()>> _actions;
    std::function<void(const QString&)> _onQuery;
    std::function<void(double)> _onZoom;
    std::function<void(std::optional<double>, std::optional<double>)> _onCanvasSize;
    std::function<QString(const QString&)> _gateText;

    QWidget* _production = nullptr;
    QWidget* _edit = nullptr;
    QHash<QString, QAbstractButton*> _buttons;
    QHash<QString, QAction*> _items;  // menu entries of the edit face's groups
    QLineEdit* _query = nullptr;
    QLineEdit* _zoom = nullptr;
    double _scale = 1;
    QMenu* _settingsMenu = nullptr;
    QDoubleSpinBox* _width = nullptr;
    QDoubleSpinBox* _height = nullptr;
    QPushButton* _gate = nullptr;
    MachineAreaLayoutVo _layout;
    bool _saving = false;
};
