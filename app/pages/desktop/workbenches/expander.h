#pragma once

#include "pages/desktop/workbenches/state/workbenches_expander_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class ClockTween;
class CommonPage;
class QHBoxLayout;
class QLabel;
class QToolButton;
class RefreshButton;

struct MyExpanderConfig {
    ScreenExpander screen = ScreenExpander::cardExpander;
    QString title;
    QList<QWidget*> actions;
    // The paging state of a panel that pages itself (owned by the panel); none hides paging.
    CommonPage* page = nullptr;
    std::function<QCoro::Task<>()> onRefresh;
    std::optional<double> height;
    bool constrained = false;
    std::function<void()> onClose;
    QWidget* trailing = nullptr;
    // The free form's full-screen choice; none: no panel is full screen.
    WorkbenchesExpanderState* expanderState = nullptr;
    AppClock* clock = nullptr;
};

// The frame of one workbench panel: a header (title, filters, refresh, paging, and a
// full-screen toggle or a close button) above a body. The body is told whether the panel is
// full screen and the size it gets whenever that changes.
class MyExpander : public QWidget {
    Q_OBJECT
public:
    using BodyLayout = std::function<void(bool fullScreen, QSize size)>;

    MyExpander(MyExpanderConfig config, QWidget* parent = nullptr);
    ~MyExpander() override;

    void setBody(QWidget* body, BodyLayout onLayout);
    // The page changed: the range text and the paging buttons follow.
    void refreshPaging();
    QString pageInfo() const;

    QWidget* header() const { return _header; }
    QWidget* body() const { return _body; }
    RefreshButton* refreshButton() const { return _refresh; }
    QToolButton* previousButton() const { return _previous; }
    QToolButton* nextButton() const { return _next; }
    QLabel* rangeLabel() const { return _range; }
    QLabel* totalLabel() const { return _total; }
    QToolButton* closeButton() const { return _close; }
    QToolButton* fullScreenButton() const { return _fullScreen; }
    bool fullScreen() const;
    // The free form's target height for the screen.
    double calculateHeight(double screenHeight) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutBody();
    void followExpanderState();
    QCoro::Task<> page(int direction);

    MyExpanderConfig _config;
    QWidget* _header = nullptr;
    QWidget* _bodyHost = nullptr;
    QPointer<QWidget> _body;
    BodyLayout _onLayout;
    RefreshButton* _refresh = nullptr;
    QToolButton* _previous = nullptr;
    QToolButton* _next = nullptr;
    QLabel* _range = nullptr;
    QLabel* _total = nullptr;
    QToolButton* _close = nullptr;
    QToolButton* _fullScreen = nullptr;
    ClockTween* _height = nullptr;
    std::optional<std::pair<bool, QSize>> _lastLayout;
};
