#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <memory>

class RebuildRegistry;

// A data-folder file or the folder itself could not be read.
class TenantTestDataFileError : public std::exception {
public:
    TenantTestDataFileError(QString path, QString osMessage);
    const QString& path() const { return _path; }
    const QString& osMessage() const { return _osMessage; }
    const char* what() const noexcept override { return _what.constData(); }

private:
    QString _path;
    QString _osMessage;
    QByteArray _what;
};

// The production registry: every handler of the generator and its one check, no templates.
std::shared_ptr<RebuildRegistry> createTenantTestDataRegistry();

// Reads the six files of a data folder into a fresh production registry. File errors are
// TenantTestDataFileError; everything else is a FormatException.
QCoro::Task<std::shared_ptr<RebuildRegistry>> loadTenantTestDataRegistry(QString folderPath);
