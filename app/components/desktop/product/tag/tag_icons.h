#pragma once

#include <QColor>
#include <QIcon>

// The small line icons of the tag screens, drawn rather than loaded.
enum class TagIconGlyph {
    card,
    close,
    chevronRight,
    chevronDown,
    stockOut,
    dispatch,
    updateTask,
    report,
    warning,
    print,
    qr,
    nfc,
    details,
    collapse
};

QIcon tagIcon(TagIconGlyph glyph, const QColor& color, int size = 16);
