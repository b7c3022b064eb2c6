#pragma once

#include <QLabel>
#include <optional>

// The small "AI" mark of a record the agent created; takes no room otherwise.
class CreationOriginBadge : public QLabel {
    Q_OBJECT
public:
    explicit CreationOriginBadge(std::optional<bool> createByAi, QWidget* parent = nullptr);
};
