#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class Decimal;
class QVBoxLayout;
struct DetailPanelHeaderConfig;

// What the bill, receipt and advance detail panels share: a progress ring while the tab
// loads the document, else the header with its actions, the cancel confirmation strip, the
// validation message and a scrolling body of sections; the viewing, editing and confirming
// states; and the writes, whose answers count only while the same document is shown.
class CustomerFinanceDetailFrame : public QWidget {
    Q_OBJECT
public:
    ~CustomerFinanceDetailFrame() override;

    bool editing() const { return _editing; }
    bool busy() const { return _busy; }
    bool confirmingCancel() const { return _confirmingCancel; }
    const std::optional<QString>& validationMessage() const { return _validationMessage; }

    void startEdit();
    void cancelEdit();
    void requestCancel();
    void backFromCancel();
    virtual QCoro::Task<> save() = 0;
    QCoro::Task<> cancelDocument();

protected:
    CustomerFinanceDetailFrame(AppClock& clock, QWidget* parent);

    // The document shown, its state and what it allows.
    virtual std::optional<QString> documentId() const = 0;
    virtual bool documentLoading() const = 0;
    virtual bool mayEdit() const = 0;
    virtual bool mayCancel() const = 0;
    virtual QString title() const = 0;
    virtual QString cancelQuestion() const = 0;
    virtual std::function<void()> printAction() { return {}; }
    virtual std::function<QCoro::Task<bool>(QString id)> cancelWrite() const = 0;
    virtual std::function<void()> mutated() const = 0;
    // Working copy and texts from the document; clears the message.
    virtual void resetDraft() = 0;
    virtual void buildSections(QWidget* body, QVBoxLayout* layout) = 0;

    // The owner hands a document: another id (while idle) ends editing and confirming; the
    // same one is taken over only while neither busy nor editing.
    void handOver(const std::optional<QString>& previousId);
    void refuse(const QString& message);
    // Runs one write for the shown document: busy meanwhile; an error counts as failure; the
    // answer applies only while the same document is shown.
    QCoro::Task<> runWrite(std::function<QCoro::Task<bool>(QString id)> write, bool endsEditing,
                           bool closesConfirmation);
    void rebuild();
    // The amount a read-only field shows: the money text, "***" when hidden.
    static QString moneyOrMask(const std::optional<Decimal>& amount, bool visible);

    AppClock& _clock;
    bool _editing = false;
    bool _busy = false;
    bool _confirmingCancel = false;
    std::optional<QString> _validationMessage;

private:
    void setBusy(bool busy);

    QVBoxLayout* _layout;
    QPointer<QWidget> _content;
};
