#pragma once

#include "components/desktop/common/change_log_view.h"

#include <QWidget>

// The phone's "变更记录" page: a title bar over the same four states as the desktop dialog.
class ChangeLogPageMobile : public QWidget {
    Q_OBJECT
public:
    ChangeLogPageMobile(ChangeLogController::Loader loader, ChangeLogServices services,
                        QWidget* parent = nullptr);

    ChangeLogBody* body() const { return _body; }

private:
    ChangeLogBody* _body;
};
