#pragma once

#include <QString>
#include <optional>

class QWidget;

// The small pieces every stock correction dialog lays out with.
namespace stock_correction_form {

// A labelled form row: the label (a red "*" before it when required) at a fixed width,
// the control beside it.
QWidget* row(const QString& label, QWidget* control, bool required, int labelWidth, QWidget* parent);
// A read-only row showing a text.
QWidget* textRow(const QString& label, const QString& text, const QString& objectName, int labelWidth,
                 QWidget* parent);
// The name of a record of a local dictionary; empty when unknown.
QString localName(const QString& ns, const std::optional<QString>& id);
bool hasRight(const QString& right);
// Mounted, and its workspace dialog (when it has one) alive.
bool dialogAlive(const QWidget* form);

}  // namespace stock_correction_form
