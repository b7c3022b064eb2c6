#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

enum class WorkFileFormat;

// Checks of a generated document, before it is stored and on every read back: a display name
// that is safe on any file system and ends with the format's extension, and bytes that form a
// complete PDF (end marker, cross-reference chain or stream, trailer and catalog) or a workbook
// with at least one sheet. Each throws FormatException with a fixed message.
// The workbook reader is the host's: it gives the sheet count of a workbook and throws for bytes
// that are none.
using WorkbookSheetCount = std::function<qsizetype(const QByteArray&)>;

void validateWorkFileName(const QString& name, WorkFileFormat format);
void validateWorkFileBytes(const QByteArray& bytes, WorkFileFormat format,
                           const WorkbookSheetCount& sheetCount);
