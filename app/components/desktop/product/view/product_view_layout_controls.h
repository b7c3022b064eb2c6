#pragma once

#include <QWidget>

class ProductViewState;
class QToolButton;

// The segmented buttons of the toolbars: card style and alignment, and in structure mode
// the product's change history.
class ProductViewLayoutControls : public QWidget {
    Q_OBJECT
public:
    explicit ProductViewLayoutControls(ProductViewState& state, QWidget* parent = nullptr);

private:
    void rebuild();

    ProductViewState& _state;
};

// The compact floating toolbar over a canvas shown without the full button panel.
class NodeViewToolbar : public QWidget {
    Q_OBJECT
public:
    explicit NodeViewToolbar(ProductViewState& state, QWidget* parent = nullptr);

    QToolButton* modeButton() const { return _mode; }
    QToolButton* alignmentButton() const { return _alignment; }
    QToolButton* summaryButton() const { return _summary; }

private:
    void rebuild();

    ProductViewState& _state;
    QToolButton* _mode = nullptr;
    QToolButton* _alignment = nullptr;
    QToolButton* _summary = nullptr;
};

// The selected look shared by the segmented buttons and the totals toggle.
QString productViewSelectedStyle(bool selected, int radius = 6);
