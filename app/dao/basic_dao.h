#pragma once

#include "model/sys/common_message.h"
#include "model/sys/common_page.h"

#include <QCoroTask>
#include <memory>

class QObject;

// What a server-paged search needs of a list page's search holder: its changed mark and
// its request map for a page (conditions and raw parameters plus "currentPage",
// "pageSize" and "begin").
class SearchPageHolder {
public:
    virtual ~SearchPageHolder() = default;
    virtual bool isChanged() const = 0;
    virtual void clearChanged() = 0;
    virtual JsonObject toJson(const CommonPage& page) const = 0;
};

class BasicDao {
public:
    // A server-paged search: after a change of conditions it starts again at page 1. A
    // status other than 200 gives the page back unchanged and keeps the changed mark.
    static QCoro::Task<CommonPage> searchPage(QString path, std::shared_ptr<SearchPageHolder> holder,
                                              CommonPage page);
    // For a body whose "errorCode" is the number 103, sends the router found from
    // `context` to the login page; always gives {success false, "系统错误"}.
    static CommonMessage processError(QObject* context, const JsonValue& body);
};
