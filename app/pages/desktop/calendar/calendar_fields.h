#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class BlocProvider;
class QLabel;
class QLineEdit;
class QToolButton;

// A field of a calendar form that checks itself when the form is saved.
class CalendarFieldBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The message under the field, or none; shown by validate().
    virtual std::optional<QString> error() const = 0;
    bool validate();

protected:
    QLabel* errorLine(QWidget* parent);

private:
    QLabel* _error = nullptr;
};

// A control under a header label, 340 wide.
QWidget* calendarField(const QString& label, QWidget* control, QWidget* parent);

// A "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" text with a day picker; picking a day keeps the
// time of day of a complete date-time text.
class CalendarDateField : public CalendarFieldBox {
    Q_OBJECT
public:
    CalendarDateField(std::optional<QString> value, bool time, bool optional,
                      std::function<void(const std::optional<QString>&)> onChanged, QWidget* parent = nullptr);

    std::optional<QString> error() const override;
    // The value the owner holds now; replaces the text when it differs.
    void setValue(const std::optional<QString>& value);
    QLineEdit* lineEdit() const { return _edit; }
    QToolButton* pickerButton() const { return _pick; }
    // The text after a day was picked: the day and, for a date-time, the old time of day.
    static QString picked(const QString& oldText, const QDate& day, bool time);

private:
    void openPicker();

    bool _time;
    bool _optional;
    std::function<void(const std::optional<QString>&)> _onChanged;
    QLineEdit* _edit;
    QToolButton* _pick;
};

// "HH:mm" of a cycle day (a time on the next day shown modulo 1440).
class CalendarMinuteField : public CalendarFieldBox {
    Q_OBJECT
public:
    CalendarMinuteField(std::optional<qint64> value, std::function<void(std::optional<qint64>)> onChanged,
                        QWidget* parent = nullptr);
    std::optional<QString> error() const override;
    QLineEdit* lineEdit() const { return _edit; }

private:
    QLineEdit* _edit;
};

// Scope and target of an exception or a timeline; every change goes to the callback.
class CalendarScopeFields : public QWidget {
    Q_OBJECT
public:
    CalendarScopeFields(BlocProvider& provider, std::optional<QString> scope, std::optional<QString> targetId,
                        bool offerEmployee, bool readOnly,
                        std::function<void(const std::optional<QString>&, const std::optional<QString>&)> onChanged,
                        QWidget* parent = nullptr);

    // The local list of a concrete scope ("team", "employe", "machine"), empty otherwise.
    static QString targetNamespace(const std::optional<QString>& scope);
};
