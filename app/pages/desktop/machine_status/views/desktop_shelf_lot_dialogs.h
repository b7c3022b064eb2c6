#pragma once

#include "pages/desktop/machine_status/views/desktop_shelf_detail_flyout.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

class BizTagVo;
class QDialog;
class ShelfVo;

// "库位详情": the shelf detail with a close button; closes through its workspace control.
class DesktopShelfDetailDialog : public QWidget {
    Q_OBJECT

public:
    // `maxHeight` bounds the whole box; the detail scrolls inside it.
    DesktopShelfDetailDialog(const ShelfVo& shelf, QSet<QString> matchedTagKeys,
                             ShelfTagLotMenuActions actions, ShelfDetailLookups lookups, int maxHeight,
                             QWidget* parent = nullptr);

    DesktopShelfDetailFlyout* flyout() const { return _flyout; }

private:
    DesktopShelfDetailFlyout* _flyout = nullptr;
};

// "选择要更改数量的标签": one button per tag; completes with the chosen index, or nothing.
class DesktopTagQuantityChooser : public QWidget {
    Q_OBJECT

public:
    // `quantityView` shows a tag's quantity (a unit-aware number in the app).
    DesktopTagQuantityChooser(const std::vector<BizTagVo>& tags,
                              std::function<QWidget*(const BizTagVo&, QWidget*)> quantityView,
                              QWidget* parent = nullptr);
};

// "确认更改库位" before tags dropped on a shelf move; completes true or false.
QWidget* buildShelfTagMoveConfirmDialog(const QString& text, QWidget* parent);

// Puts a dialog widget into a workspace box: the box completes with `result()` when the
// dialog is accepted and with nothing when it is rejected.
QWidget* embedDialogInWorkspace(QDialog* dialog, std::function<QVariant()> result, QWidget* parent);
