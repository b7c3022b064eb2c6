#include "components/common/creation_origin_badge/creation_origin_badge.h"

CreationOriginBadge::CreationOriginBadge(std::optional<bool> createByAi, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("creationOriginBadge"));
    if (!createByAi.value_or(false)) {
        hide();
        setFixedSize(0, 0);
        return;
    }
    setText(QStringLiteral("AI"));
    setAccessibleName(QStringLiteral("AI 代创建"));
    setStyleSheet(
        QStringLiteral("QLabel { background: #E8F0FE; color: #2459A6; border-radius: 3px;"
                       " font-size: 10px; font-weight: 600; padding: 0px 3px; margin-left: 4px; }"));
}
