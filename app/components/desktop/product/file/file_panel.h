#pragma once

#include "components/desktop/product/file/file_ports.h"

#include <QCoroTask>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

// The upload button of an attachment list: picks one file, uploads it with progress and
// calls `uploaded` after a stored record came back.
class FileUploadButton : public QPushButton {
    Q_OBJECT
public:
    FileUploadButton(QString objectType, QString objectId, std::function<QCoro::Task<>()> uploaded,
                     FilePorts ports, QWidget* parent = nullptr);
    bool uploading() const { return _uploading; }
    double fraction() const { return _fraction; }
    QCoro::Task<> upload();
    void setProgress(qint64 count, qint64 total);
    void setObjectId(QString objectId) { _objectId = std::move(objectId); }

private:
    void sync();

    QString _objectType;
    QString _objectId;
    std::function<QCoro::Task<>()> _uploaded;
    FilePorts _ports;
    bool _uploading = false;
    double _fraction = 0;
};

// The attachments of one object: rows by kind that open their preview, delete, upload and
// refresh.
class AppFileContent : public QWidget {
    Q_OBJECT
public:
    AppFileContent(QString objectId, QString objectType, FilePorts ports, QWidget* parent = nullptr);

    void setObjectId(QString objectId);
    QCoro::Task<> selectFiles();
    QCoro::Task<> removeFile(FileVo file);
    const std::optional<std::vector<FileVo>>& files() const { return _files; }
    bool readable() const { return _read; }
    FileUploadButton* uploadButton() const { return _upload; }
    QWidget* refreshButton() const { return _refresh; }
    QWidget* rowOf(int index) const;

private:
    void rebuild();

    QString _objectId;
    QString _objectType;
    FilePorts _ports;
    std::optional<std::vector<FileVo>> _files;
    bool _read = true;
    QVBoxLayout* _list = nullptr;
    QWidget* _listBody = nullptr;
    FileUploadButton* _upload = nullptr;
    QWidget* _refresh = nullptr;
    std::vector<QWidget*> _rows;
};

// "附件": the product's attachments below its drawers.
class FilePanel : public QWidget {
    Q_OBJECT
public:
    explicit FilePanel(QString itemId, FilePorts ports = FilePorts::app(), QWidget* parent = nullptr);
    void setItemId(QString itemId);
    AppFileContent* content() const { return _content; }

private:
    AppFileContent* _content;
};
