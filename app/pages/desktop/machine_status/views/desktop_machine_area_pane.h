#pragma once

#include "model/basic/local/factory_area_vo.h"

#include <QFrame>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

// The list of factory areas beside the floor plan; pressing one switches the board to it.
class DesktopMachineAreaPane : public QFrame {
    Q_OBJECT

public:
    explicit DesktopMachineAreaPane(std::function<void(const FactoryAreaVo&)> onSelect,
                                    std::function<void()> onAdd, QWidget* parent = nullptr);

    // Rebuilt from the board at every change; cheap when nothing changed.
    void setAreas(const std::vector<FactoryAreaVo>& areas, const std::optional<FactoryAreaVo>& current);

private:
    std::function<void(const FactoryAreaVo&)> _onSelect;
    std::function<void()> _onAdd;
    QVBoxLayout* _list = nullptr;
    QWidget* _listHost = nullptr;
    QStringList _shownKey;
};
