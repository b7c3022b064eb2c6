#pragma once

#include <QFrame>
#include <functional>

// A frame that runs its action on a left click released inside it; without an action it
// keeps the ordinary cursor and ignores clicks.
class ClickableFrame : public QFrame {
public:
    ClickableFrame(std::function<void()> onClick, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> _onClick;
};
