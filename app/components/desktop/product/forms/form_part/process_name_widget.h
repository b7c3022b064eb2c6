#pragma once

#include <QLabel>
#include <QString>

// The name cell of a process row: a substitute shows only "↳ 可替代"; a required process gets
// a red "* " before its name; at most two lines.
class ProcessNameWidget : public QLabel {
    Q_OBJECT
public:
    ProcessNameWidget(bool substitute, bool required, const QString& name, QWidget* parent = nullptr);

    // The cell's rich text.
    static QString html(bool substitute, bool required, const QString& name);
};
