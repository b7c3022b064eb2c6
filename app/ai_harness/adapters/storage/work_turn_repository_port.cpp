#include "ai_harness/adapters/storage/work_turn_repository_port.h"

bool WorkTurnRepositoryPort::matchesTurnStatus(WorkTurnStatus turn, std::optional<WorkStatus> work) {
    if (!work)
        return false;
    switch (turn) {
        case WorkTurnStatus::succeeded:
            return *work == WorkStatus::resultReady;
        case WorkTurnStatus::waitingForUser:
            return *work == WorkStatus::waitingForUser;
        case WorkTurnStatus::failed:
        case WorkTurnStatus::outcomeUnknown:
            return *work == WorkStatus::attentionRequired;
        case WorkTurnStatus::stopped:
        case WorkTurnStatus::cancelled:
            return *work == WorkStatus::idle || *work == WorkStatus::resultReady;
        case WorkTurnStatus::running:
            return false;
    }
    return false;
}
