#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class AppListScaffold;
class QLineEdit;

// A drawer text filter on a "like#" key: typing writes (or removes) the condition, the
// keyboard's done action searches.
class TextFullFilter : public QWidget {
    Q_OBJECT
public:
    TextFullFilter(QString label, QString key, QString hint, AppListScaffold& state,
                   std::optional<QString> initialText = std::nullopt, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }

private:
    void reread();

    QString _label;
    QString _key;
    AppListScaffold& _state;
    QLineEdit* _field;
};
