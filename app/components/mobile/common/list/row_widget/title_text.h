#pragma once

#include "utils/app_text_styles.h"

#include <QLabel>
#include <QWidget>
#include <optional>

// The two text styles of the mobile card rows: titles (9B9B9B) and values (565656), 14.
TextStyle mobileRowTitleStyle();
TextStyle mobileRowTextStyle();

// One line "title: value" of a mobile card; " - " stands for an empty value, and a given
// value control is shown instead of the value.
class LongTitleText : public QWidget {
    Q_OBJECT
public:
    LongTitleText(QString title, std::optional<QString> value, QWidget* valueControl = nullptr,
                  QWidget* parent = nullptr);

    // The value's text as shown; empty when a value control stands in its place.
    QString valueText() const;
    QLabel* titleLabel() const { return _title; }

private:
    QLabel* _title;
    QLabel* _value = nullptr;
};
