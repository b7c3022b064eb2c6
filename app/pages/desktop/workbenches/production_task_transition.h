#pragma once

#include "components/desktop/navigation/navigator.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class WorkspaceControlSource;
class WorkspaceDialogHandle;

namespace production_task {

// The route's progress through the dialog's curve: 0 to 0.8 ease-in-out while closing,
// 0 to 0.3 ease-out while opening.
double curve(double progress, bool closing);

// One frame of the dialog: it fades, or shrinks by `scale` and moves by `translate` into the
// grid's top-left corner.
struct Frame {
    bool fly = false;
    double opacity = 1;
    double scale = 1;
    QPointF translate;
};
// `offset` is the grid's top-left less the navigator's top-left and centre, when both are laid
// out; the dialog flies only while closing after a save into a visible grid.
Frame frame(double progress, bool closing, bool returnedTrue, bool gridVisible, std::optional<QPointF> offset);

// Whether the grid is on screen: still the widget seen at opening (or none was), its workspace
// (if any) alive, active and not blocked, and no ancestor hidden.
bool gridVisible(const QWidget* grid, const QWidget* gridAtOpening, bool hadGridAtOpening,
                 const WorkspaceControlSource* source);

}  // namespace production_task

// What the transition reads while it runs; the opener fills the handle once the dialog exists.
struct ProductionTaskTransitionState {
    QPointer<QWidget> grid;
    QPointer<QWidget> gridAtOpening;
    bool hadGridAtOpening = false;
    std::shared_ptr<const WorkspaceControlSource> source;
    QPointer<WorkspaceDialogHandle> handle;
    // How the last closing frame was drawn ("fly" or "fade"), for the screen's tests.
    QString lastClosing;
};

// The dialog's open and close animation over the route's surface.
NavigatorRoute::TransitionApplier productionTaskTransition(std::shared_ptr<ProductionTaskTransitionState> state);
