#pragma once

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>

class QWidget;
class StockVo;

// How the drawing viewer opens: as a workspace dialog on the desktop layout, as a full page
// on the mobile one; the viewer itself is built by `viewer`. The app's ports unless a test
// gives its own.
struct NodeDrawingViewerPorts {
    bool desktop = true;
    // The viewer of a node: its id, the count callback and the screen-scaling flag.
    std::function<QWidget*(QString nodeId, std::function<void(int)> onCount, bool scale, QWidget* parent)>
        viewer;
    // Shows the content and finishes when it is closed.
    std::function<QCoro::Task<>(QWidget* context, std::function<QWidget*(QWidget* parent)> content)>
        showDialog;
    std::function<QCoro::Task<>(QWidget* context, std::function<QWidget*(QWidget* parent)> content)> pushPage;
    // Whether the caller's workspace dialog or page still stands (none: no workspace).
    std::function<std::function<bool()>(QWidget* context)> controlAlive;

    static NodeDrawingViewerPorts app();
};

// Opens the node's drawings and finishes when the viewer is closed. A new count reaches
// `onCount` only while the caller is on screen and its workspace dialog still stands.
QCoro::Task<> showNodeDrawingViewer(QWidget* context, std::function<void(int count)> onCount, bool scale,
                                    std::shared_ptr<StockVo> node,
                                    NodeDrawingViewerPorts ports = NodeDrawingViewerPorts::app());
