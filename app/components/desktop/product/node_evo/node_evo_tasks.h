#pragma once

class QWidget;
class StockVo;

// Opens the node's work tasks: the task card grid of the work-task screens, found by its
// screen name "WorkbenchesCard", in a workspace dialog 90 % of the screen each way. A
// workspace that refuses the dialog opens nothing.
void showNodeEvoTasks(QWidget* context, const StockVo& node);
