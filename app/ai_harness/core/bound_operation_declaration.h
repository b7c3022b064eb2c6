#pragma once

#include <QString>
#include <QStringList>
#include <any>

// An operation bound to a published object. `target` is opaque: the adapter that
// published the object gets it back when the operation is invoked on the object's
// reference; the runtimes store it and never look inside.
struct BoundOperationDeclaration {
    QString operation;
    std::any target;
};

// A form-side binding that also names the form fields whose candidates the operation supplies.
struct FormBoundOperationDeclaration : BoundOperationDeclaration {
    QStringList fields;
};

// An operation a published object offers for direct invocation (no bound reference).
struct DirectOperationDeclaration {
    QString operation;
};
