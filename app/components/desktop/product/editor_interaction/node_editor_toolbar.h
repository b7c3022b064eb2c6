#pragma once

#include "components/desktop/product/editor_interaction/node_editor_dialogs.h"

#include <QWidget>

class ProductViewState;
class QPushButton;
class QToolButton;
class QLabel;

// The structure toolbar: leave editing, add a part, modify, delete, make private, hide or
// restore predecessors, copy and import, reload, layout controls.
class NodeEditorToolbar : public QWidget {
    Q_OBJECT
public:
    NodeEditorToolbar(ProductViewState& state, NodeEditorDialogPorts ports = NodeEditorDialogPorts::app(),
                      QWidget* parent = nullptr);

    QCoro::Task<> createPart();

private:
    void rebuild();

    ProductViewState& _state;
    NodeEditorDialogPorts _ports;
    QPushButton* _exit = nullptr;
    QPushButton* _addPart = nullptr;
    QPushButton* _modify = nullptr;
    QPushButton* _delete = nullptr;
    QPushButton* _detach = nullptr;
    QPushButton* _hidden = nullptr;
    QPushButton* _copy = nullptr;
    QPushButton* _paste = nullptr;
    QLabel* _pasteMark = nullptr;
};
