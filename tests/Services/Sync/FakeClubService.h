#pragma once

#include "Models/Session.h"
#include "Services/Network/HTTPService.h"
#include "Services/Network/URLError.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <variant>

// The club relay and the rating look-up as far as a sync reaches them, answered from lists of
// sessions. Every answer first yields to the event loop, so requests started together are all
// under way before the first one ends, as on the network. A request whose run is cancelled
// fails as a cancelled transfer.
class FakeClubService final : public HTTPService
{
public:
    using Answer = std::variant<HTTPResponse, URLError>;

    QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext context) override;

    // The next `times` requests whose path contains `pathPart` get this answer instead.
    void fail(const QString &pathPart, Answer answer, int times = 1);
    // Requests whose path contains the part, in order.
    QList<HTTPRequest> requestsTo(const QString &pathPart) const;

    QList<Session> schedule;
    QList<Session> reservations;
    QMap<QString, QJsonObject> registrations;
    QMap<QString, int> registeredCounts;
    std::optional<int> profileHomeClubId;
    QList<int> availableClubIds;
    QList<QJsonObject> players;
    // Called as each request arrives, before it is answered (a test can press Stop here).
    std::function<void(const HTTPRequest &)> onRequest;

    QList<HTTPRequest> requests;
    // Event ids of the registrations answered as booked, in order.
    QStringList booked;
    int outstanding = 0;
    int mostOutstanding = 0;

    static HTTPResponse json(int status, const QJsonObject &body);
    static QJsonObject player(const QString &name, const QString &duprId,
                              std::optional<double> doubles, std::optional<double> singles);

private:
    struct Fault
    {
        QString pathPart;
        Answer answer;
        int times = 1;
    };

    Answer answer(const HTTPRequest &request);
    QByteArray schedulePage(const HTTPRequest &request) const;
    QByteArray reservationList() const;

    QList<Fault> m_faults;
};
