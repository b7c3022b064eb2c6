#pragma once

#include "model/sys/basic_local_vo.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// The add and edit dialogs and the list pages of master data, which the pickers open from
// their action rows. The business list pages implement it; a picker without one offers
// only what it can do by itself.
class MasterDataDialogs {
public:
    virtual ~MasterDataDialogs() = default;
    // The kind's add dialog (a record without id) or edit dialog, as a workspace dialog of
    // `context`; the saved record, or none when it was closed without saving.
    virtual QCoro::Task<BasicLocalVoPtr> openEditor(QWidget* context, QString ns, BasicLocalVoPtr record) = 0;
    // The kind's list page in a dialog at most `boxFactor` of the window wide and high;
    // nothing waits for it.
    virtual void openList(QWidget* context, QString ns, double boxFactor) = 0;
};

namespace master_data_rights {

// The rights a picker needs before it offers to write records of a namespace or to open
// their list: "basic_<segment>_w" and "basic_<segment>_r" (areas "basic_manager_area_*",
// employee types read with "basic_employe_type"). Empty for a namespace without rights.
QString writeRight(const QString& ns);
QString readRight(const QString& ns);
// Whether the signed-in user holds the right; false for an empty code.
bool userHolds(const QWidget* context, const QString& code);
// A partner account is offered no items to pick: the enterprise's items are not its to see.
bool isPartnerAccount(const QWidget* context);

}  // namespace master_data_rights
