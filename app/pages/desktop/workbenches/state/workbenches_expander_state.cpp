#include "pages/desktop/workbenches/state/workbenches_expander_state.h"

QString screenExpanderText(ScreenExpander value) {
    return value == ScreenExpander::cardExpander ? QStringLiteral("ScreenExpander.cardExpander")
                                                 : QStringLiteral("ScreenExpander.tableExpander");
}

void WorkbenchesExpanderState::setFullScreen(ScreenExpander screen) {
    if (_fullScreen == screen)
        _fullScreen.reset();
    else
        _fullScreen = screen;
    Q_EMIT changed();
}
