#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The two framed panels of the workbench.
enum class ScreenExpander { cardExpander, tableExpander };

// "ScreenExpander." followed by the value's name.
QString screenExpanderText(ScreenExpander value);

// Which panel, if any, is shown full screen where a card grid or table is opened outside
// the workbench page.
class WorkbenchesExpanderState : public QObject {
    Q_OBJECT
public:
    explicit WorkbenchesExpanderState(std::optional<ScreenExpander> fullScreen = std::nullopt,
                                      QObject* parent = nullptr)
        : QObject(parent), _fullScreen(fullScreen) {}

    const std::optional<ScreenExpander>& fullScreen() const { return _fullScreen; }
    // The panel already full screen goes back to normal; any other becomes the full-screen one.
    void setFullScreen(ScreenExpander screen);

Q_SIGNALS:
    void changed();

private:
    std::optional<ScreenExpander> _fullScreen;
};
