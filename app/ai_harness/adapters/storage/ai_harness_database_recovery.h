#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>

class AppClock;

// Recovery from a physically damaged agent store after the user confirmed it: the store
// is closed and the database with its side files is moved aside under a quarantine name,
// so the next start creates a fresh file and the damaged one can still be examined.
class AiHarnessDatabaseRecovery {
public:
    using Closer = std::function<QCoro::Task<>()>;

    AiHarnessDatabaseRecovery(QString databasePath, Closer closer, AppClock* clock = nullptr);

    // A database failure whose primary code is SQLITE_CORRUPT or SQLITE_NOTADB, or whose
    // text names one of them. No side effects.
    static bool identifiesPhysicalCorruption(std::exception_ptr error);

    // False, touching nothing, unless the error is a recognised corruption or while another
    // process is in the middle of using the file. Else closes the store, renames the files
    // aside and answers true.
    QCoro::Task<bool> deleteConfirmedPhysicalCorruption(std::exception_ptr error);

private:
    QString _databasePath;
    Closer _closer;
    AppClock& _clock;
};
