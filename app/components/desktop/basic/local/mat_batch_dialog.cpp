#include "components/desktop/basic/local/mat_batch_dialog.h"

#include "components/desktop/basic/select_master_data.h"
#include "model/biz/mat_batch_vo.h"

#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace {

bool matBatchDialogEditing(const MatBatchVo& batch) {
    return batch.id && !batch.id->isEmpty();
}

}  // namespace

QString mat_batch_dialog::loadPath(const QString& id) {
    return QStringLiteral("biz/batch/r/load.ajax?id=") + QString::fromUtf8(QUrl::toPercentEncoding(id));
}

QString mat_batch_dialog::savePath(bool editing) {
    return editing ? QStringLiteral("biz/batch/w/update.do") : QStringLiteral("biz/batch/w/insert.do");
}

AddMatBatchDialog::AddMatBatchDialog(const MatBatchVo& batch, MasterDataDialogs* dialogs, QWidget* parent)
    : MasterDataDialog(MasterDataKind{QStringLiteral("批次"), QString(), QString(), 500},
                       // A copy through the JSON form: the picker's batch is never touched.
                       batch.toJson().toObject(), matBatchDialogEditing(batch), parent)
    , _dialogs(dialogs) {
    finishSetup();
}

void AddMatBatchDialog::buildForm(QWidget* form, QVBoxLayout* rows) {
    addTextRow(form, rows, QStringLiteral("批次号"), QStringLiteral("code"), true, {},
               QStringLiteral("batchCode"));
    addTextRow(form, rows, QStringLiteral("手册号"), QStringLiteral("manualNo"), false, {},
               QStringLiteral("batchManualNo"));
    SelectMasterDataConfig customer;
    customer.dialogs = _dialogs;
    const JsonValue current = working().value(u"targetCustomerId");
    if (current.isString() && !current.toString().isEmpty())
        customer.value = current.toString();
    customer.onChanged = [this](const BasicLocalVoPtr& record) {
        setValue(QStringLiteral("targetCustomerId"),
                 record && record->id ? JsonValue(*record->id) : JsonValue());
    };
    addPickerRow(form, rows, QStringLiteral("客户"), QStringLiteral("targetCustomerId"), false,
                 new SelectCustomer(customer, form));
    addTextRow(form, rows, QStringLiteral("备注"), QStringLiteral("memo"), false, {},
               QStringLiteral("batchMemo"));
}

JsonValue AddMatBatchDialog::saveBody() const {
    return MatBatchVo::fromJson(JsonValue(working())).toJson();
}

QString AddMatBatchDialog::loadUrl() const {
    return mat_batch_dialog::loadPath(textOf(QStringLiteral("id")));
}

QString AddMatBatchDialog::saveUrl() const {
    return mat_batch_dialog::savePath(editing());
}

void AddMatBatchDialog::applyLoaded(const JsonObject& body) {
    workingRef() = MatBatchVo::fromJson(JsonValue(body)).toJson().toObject();
}

QVariant AddMatBatchDialog::savedResult(const JsonValue& result) {
    if (!result.isObject())
        return {};
    return QVariant::fromValue(std::make_shared<MatBatchVo>(MatBatchVo::fromJson(result)));
}
