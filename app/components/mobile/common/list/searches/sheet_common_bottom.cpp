#include "components/mobile/common/list/searches/sheet_common_bottom.h"

#include "utils/app_text_styles.h"

#include <QHBoxLayout>
#include <QPushButton>

SheetCommonBottom::SheetCommonBottom(int resetFlex, int confirmFlex, const QString& resetText,
                                     const QString& confirmText, std::function<void()> onReset,
                                     std::function<void()> onConfirm, QWidget* parent)
    : QWidget(parent)
    , _reset(new QPushButton(resetText, this))
    , _confirm(new QPushButton(confirmText, this)) {
    setObjectName(QStringLiteral("sheetCommonBottom"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const int height = qRound(AppTextStyles::scale(50));
    const int size = qRound(AppTextStyles::sizeInfo());
    _reset->setObjectName(QStringLiteral("sheetReset"));
    _reset->setFixedHeight(height);
    _reset->setStyleSheet(QStringLiteral("QPushButton { background: #F2F6FC; color: #2B85E4; border: none;"
                                         " border-radius: 0; font-size: %1px; }")
                              .arg(size));
    _confirm->setObjectName(QStringLiteral("sheetConfirm"));
    _confirm->setFixedHeight(height);
    _confirm->setStyleSheet(QStringLiteral("QPushButton { background: #2B85E4; color: white; border: none;"
                                           " border-radius: 0; font-size: %1px; }")
                                .arg(size));
    row->addWidget(_reset, resetFlex);
    row->addWidget(_confirm, confirmFlex);
    connect(_reset, &QPushButton::clicked, this, [onReset = std::move(onReset)] {
        if (onReset)
            onReset();
    });
    connect(_confirm, &QPushButton::clicked, this, [onConfirm = std::move(onConfirm)] {
        if (onConfirm)
            onConfirm();
    });
}
