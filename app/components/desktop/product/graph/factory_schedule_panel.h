#pragma once

#include <QFrame>
#include <QPointer>

class FactoryScheduleController;
class QLabel;
class QPushButton;

// The collapsible schedule panel of a product canvas: its actions and what the controller
// has to show (no run yet, as the client reads no solver runs).
class FactorySchedulePanel : public QFrame {
    Q_OBJECT
public:
    explicit FactorySchedulePanel(FactoryScheduleController& controller, QWidget* parent = nullptr);

    QPushButton* refreshButton() const { return _refresh; }
    QPushButton* maximizeButton() const { return _maximize; }
    QPushButton* collapseButton() const { return _collapse; }
    QPushButton* locateButton() const { return _locate; }
    QLabel* content() const { return _content; }

private:
    void redraw();

    QPointer<FactoryScheduleController> _controller;
    QPushButton* _refresh;
    QPushButton* _maximize;
    QPushButton* _collapse;
    QPushButton* _locate;
    QLabel* _content;
};
