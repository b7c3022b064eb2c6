#pragma once

#include "components/desktop/basic/master_data_dialogs.h"

#include <QString>
#include <functional>

class BasicLocalVo;
class QWidget;

// The add or edit dialog of a namespace's records (a record without id: add); null for a
// namespace without one. `dialogs` serves the pickers inside the dialog.
QWidget* createMasterDataDialog(const QString& ns, const BasicLocalVo* record, MasterDataDialogs* dialogs,
                                QWidget* parent);
// Whether createMasterDataDialog has a dialog for the namespace.
bool hasMasterDataDialog(const QString& ns);

// The master-data dialogs that pickers open. The list pages live above the components:
// whoever builds this hands in how a namespace's list page is made (none: no list).
class LocalMasterDataDialogs final : public MasterDataDialogs {
public:
    using ListBuilder = std::function<QWidget*(const QString& ns, QWidget* parent)>;
    explicit LocalMasterDataDialogs(ListBuilder listBuilder = {}) : _listBuilder(std::move(listBuilder)) {}

    QCoro::Task<BasicLocalVoPtr> openEditor(QWidget* context, QString ns, BasicLocalVoPtr record) override;
    void openList(QWidget* context, QString ns, double boxFactor) override;

private:
    ListBuilder _listBuilder;
};
