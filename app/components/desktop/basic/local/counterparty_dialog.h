#pragma once

#include "dao/http_cancel_token.h"
#include "model/sys/basic_local_vo.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

class CommonDialogButton;
class MasterDataDialogs;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TextInput;

// The kinds of business counterparty, in this order.
enum class CounterpartyType { supplier, partner, customer };

namespace counterparty {

// "supplier", "partner", "customer": the paths' and rights' segment.
QString key(CounterpartyType type);
// "SUPPLIER", "PARTNER", "CUSTOMER": the assignment service's wire value.
QString wire(CounterpartyType type);
// "供应商", "加工商", "客户".
QString label(CounterpartyType type);

// A member as the contact field shows it; an entry without id stands for an assignment whose
// member is not readable here.
struct Contact {
    std::optional<QString> id;
    QString name;
    bool operator==(const Contact&) const = default;
};

// What is edited of the record itself.
struct Edited {
    QString name;
    std::optional<QString> relationUserId;
    std::optional<QString> deliveryMode;
};

// A new counterparty is always changed; else any edited value differs from the baseline (an
// empty delivery mode differs from none).
bool ordinaryDirty(CounterpartyType type, bool isNew, const JsonObject& saved, const Edited& edited);
// The chosen contact differs from the loaded one in id or in presence.
bool assignmentDirty(const std::optional<Contact>& loaded, const std::optional<Contact>& chosen);
// The record's save body: the baseline with the edited values, and the contact when it
// changed too ({"userId": id}, or {"clear": true} without a usable id).
JsonObject saveBody(CounterpartyType type, const JsonObject& saved, const Edited& edited,
                    bool assignmentChanged, const std::optional<Contact>& chosen);
// The assignment alone: {"type", "id"} and "userId", or "clear": true.
JsonObject assignmentBody(CounterpartyType type, const QString& counterpartyId,
                          const std::optional<QString>& userId);
// The candidates of a page as contacts, and the whole list sorted by name.
QList<Contact> sortedByName(QList<Contact> contacts);

}  // namespace counterparty

// Adds or edits a customer, processor or supplier together with its internal contact, which
// the server keeps apart: one request saves what changed (the record, carrying the contact
// when that changed too, or the contact alone).
class CounterpartyDialog : public QWidget {
    Q_OBJECT
public:
    CounterpartyDialog(CounterpartyType type, const BasicLocalVo* record,
                       MasterDataDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~CounterpartyDialog() override;

    CounterpartyType type() const { return _type; }
    bool editing() const { return _id.has_value(); }
    bool recordLoading() const { return _recordLoading; }
    bool assignmentLoading() const { return _assignmentLoading; }
    bool assignmentLoaded() const { return _assignmentLoaded; }
    bool assignmentVisible() const { return _assignmentVisible; }
    bool assignmentWritable() const { return _assignmentWritable; }
    bool saving() const { return _saving; }
    const QString& assignmentError() const { return _assignmentError; }
    const QList<counterparty::Contact>& candidates() const { return _candidates; }
    const std::optional<counterparty::Contact>& chosenContact() const { return _chosen; }
    const JsonObject& saved() const { return _saved; }
    bool ordinaryDirty() const;
    bool assignmentDirty() const;

    void setName(const QString& name);
    void setDeliveryMode(const std::optional<QString>& mode);
    void chooseContact(const std::optional<counterparty::Contact>& contact);
    QPushButton* saveButton() const;

    QCoro::Task<> save();
    void cancel();

Q_SIGNALS:
    void completed(const QVariant& result);

private:
    QCoro::Task<> loadOrdinary();
    QCoro::Task<> loadAssignment();
    bool alive() const;
    void takeEdited();
    void rebuild();
    void refreshFooter();
    BasicLocalVoPtr savedRecord() const;

    CounterpartyType _type;
    MasterDataDialogs* _dialogs;
    std::optional<QString> _id;
    JsonObject _saved;
    counterparty::Edited _edited;
    bool _recordLoading = false;
    bool _saving = false;
    bool _assignmentVisible = false;
    bool _assignmentWritable = false;
    bool _assignmentLoading = false;
    bool _assignmentLoaded = false;
    QString _assignmentError;
    std::optional<counterparty::Contact> _loaded;
    std::optional<counterparty::Contact> _chosen;
    QList<counterparty::Contact> _candidates;
    HttpCancelToken _cancelToken;
    QScrollArea* _scroll;
    TextInput* _nameInput = nullptr;
    CommonDialogButton* _footer;
};

#define TARNO_COUNTERPARTY_DIALOG(Name, Type)                                                     \
    class Name : public CounterpartyDialog {                                                      \
    public:                                                                                       \
        explicit Name(const BasicLocalVo* record = nullptr, MasterDataDialogs* dialogs = nullptr, \
                      QWidget* parent = nullptr)                                                  \
            : CounterpartyDialog(CounterpartyType::Type, record, dialogs, parent) {}              \
    };
TARNO_COUNTERPARTY_DIALOG(AddCustomerDialog, customer)
TARNO_COUNTERPARTY_DIALOG(AddPartnerDialog, partner)
TARNO_COUNTERPARTY_DIALOG(AddSupplierDialog, supplier)
#undef TARNO_COUNTERPARTY_DIALOG
