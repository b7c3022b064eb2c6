#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class ButtonPanel;
class FactoryScheduleController;
class ItemVo;
class ProductViewState;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVariantAnimation;
class WorkPanel;

// The body of the desktop product view: recently opened products as tabs, each with its
// canvas; the production button panel over the canvas; the side panel; the editor keys.
class ProductViewContent : public QWidget {
    Q_OBJECT
public:
    explicit ProductViewContent(ProductViewState& state, QWidget* parent = nullptr);

    QTabBar* tabBar() const { return _tabs; }
    ButtonPanel* buttonPanel() const { return _buttonPanel; }
    QWidget* sidePanel() const { return _side; }
    QWidget* previewShield() const { return _shield; }
    // The canvas of the current product's tab, if any.
    WorkPanel* currentPanel() const;
    // The factory schedule provided above the view; every canvas is given it.
    void setScheduleController(FactoryScheduleController* controller);

    // Whether the focused element edits text, so that Ctrl+C / Ctrl+V belong to it.
    static bool blocksClipboardShortcut(const QWidget* focus);
    // What Ctrl+C, Ctrl+V and Escape do in structure mode: copy the selected node, paste the
    // copied one, cancel the editor's task or else drop the selection. Nothing while a write
    // is saved, and the clipboard keys nothing while a text field has the focus.
    void copyNodeIntent();
    void pasteNodeIntent();
    void cancelNodeEditorIntent();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void layoutOverlays();

    ProductViewState& _state;
    QTabBar* _tabs = nullptr;
    QWidget* _tabStrip = nullptr;
    QStackedWidget* _pages = nullptr;
    QHash<QString, WorkPanel*> _panels;
    ButtonPanel* _buttonPanel = nullptr;
    QWidget* _side = nullptr;
    QWidget* _shield = nullptr;
    QVariantAnimation* _sideAnimation = nullptr;
    double _sideWidth = 0;
    bool _rebuilding = false;
    QPointer<FactoryScheduleController> _schedule;
};
