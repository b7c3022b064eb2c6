#pragma once

#include "utils/template/template_value.h"

#include <QFuture>

// A value that a function or accessor hands back before it is known.
struct TemplatePending {
    QFuture<TemplateValue> future;
};
