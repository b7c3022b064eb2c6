#pragma once

#include "utils/json_value.h"
#include "utils/print/pdf_dynamic_engine.h"

// A complete PDF layout with literal texts and rows, checked before anything is
// rendered: structure, allowed keys and values, and the size limits. Every problem is
// a PdfStaticValidationException naming the JSON path, a code and, for limits, the
// actual value and the limit.
class PdfStaticTemplate {
public:
    // Throws the first PdfStaticValidationException met.
    static PdfStaticTemplate decode(const JsonValue& value);

    // A fresh deep copy of the checked template on every read.
    JsonValue value() const;
    const PdfStaticLimits& limits() const { return _limits; }
    // Table rows plus footer rows of all tables.
    int rowCount() const { return _rowCount; }

private:
    PdfStaticTemplate(QByteArray json, PdfStaticLimits limits, int rowCount)
        : _json(std::move(json)), _limits(limits), _rowCount(rowCount) {}

    QByteArray _json;
    PdfStaticLimits _limits;
    int _rowCount = 0;
};
