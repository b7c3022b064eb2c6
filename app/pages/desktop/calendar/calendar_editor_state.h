#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CalendarDao;
class CalendarSession;

// The write protocol of the calendar editors, without a screen: every save is read back,
// a save whose outcome is unknown locks the editor (`unconfirmed`) until a read-back on
// demand settles it, and a late answer (editor closed, session ended, workspace gone)
// changes nothing. Held by a shared pointer that a running save keeps alive.
class CalendarEditorState : public std::enable_shared_from_this<CalendarEditorState> {
public:
    CalendarEditorState(CalendarSession* session, std::shared_ptr<CalendarDao> dao);
    virtual ~CalendarEditorState();

    // Ports of the screen showing the editor.
    std::function<bool()> controlAlive;  // the workspace control source; none: alive
    std::function<bool()> validateForm;  // the field validators; none: valid
    std::function<void()> onChanged;     // rebuild
    void unmount();
    bool mounted() const { return _mounted; }

    bool alive() const;
    bool writable() const;
    CalendarSession* session() const;
    CalendarDao& dao() const { return *_dao; }

    bool busy() const { return _busy; }
    bool unconfirmed() const { return _unconfirmed; }
    bool changed() const { return _changed; }
    const std::optional<QString>& notice() const { return _notice; }
    int generation() const { return _generation; }

    // Validates, checks and saves; with an action, runs it unchecked in place of the save.
    // Both are read back.
    QCoro::Task<> submit(std::function<QCoro::Task<>()> action = {});
    // "回读核对".
    QCoro::Task<> reconcile();

protected:
    // The stored record replaces the draft (while alive); true when one was found.
    virtual QCoro::Task<bool> readBack() = 0;
    virtual QCoro::Task<> saveDraft() = 0;
    // Throws FormatException with the message for the notice.
    virtual void check() = 0;
    void setNotice(std::optional<QString> notice);
    void notify();

private:
    QPointer<CalendarSession> _session;
    std::shared_ptr<CalendarDao> _dao;
    bool _mounted = true;
    bool _busy = false;
    bool _unconfirmed = false;
    bool _changed = false;
    std::optional<QString> _notice;
    int _generation = 0;
};

// A new random version-4 UUID in canonical text form.
QString calendarRequestKey();
