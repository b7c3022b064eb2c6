#pragma once

#include <QColor>
#include <QIcon>

// The small line icons of the product view's toolbars, drawn in the given colour.
enum class ProductViewIcon {
    portrait,
    landscape,
    table,
    alignLeft,
    alignRight,
    history,
    totals,
    progress,
    edit,
    sync,
    more,
    print,
    sidebar
};

QIcon productViewIcon(ProductViewIcon icon, const QColor& color);
