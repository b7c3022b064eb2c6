#include "pages/desktop/machine_status/views/machine_status_dialog_surface.h"

#include <QString>
#include <QWidget>

void setMachineStatusDialogSurface(QWidget* dialog) {
    dialog->setAttribute(Qt::WA_StyledBackground);
    dialog->setStyleSheet(QStringLiteral("#") + dialog->objectName() + QStringLiteral("{background:white;}"));
}
