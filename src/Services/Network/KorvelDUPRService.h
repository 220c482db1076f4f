#pragma once

#include "Platform/RunContext.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class HTTPService;

// Finds a player's DUPR ratings by DUPR ID at the rating look-up service. Sends nothing but the
// searched text; holds no mutable state. Throws KorvelError, or URLError for transport failures.
class KorvelDUPRService
{
public:
    struct Player
    {
        qint64 id = 0;
        QString name;
        std::optional<QString> duprId;
        std::optional<double> singles;
        std::optional<double> doubles;

        bool operator==(const Player &) const = default;
    };

    KorvelDUPRService(HTTPService &session, QUrl base);

    static QUrl defaultBase();

    QCoro::Task<Player> player(QString duprId, RunContext context) const;
    QCoro::Task<QList<Player>> search(QString query, int limit, RunContext context) const;

    static std::optional<QJsonObject> unwrap(const QJsonValue &value);
    static std::optional<Player> parsePlayer(const QJsonValue &value);
    static std::optional<double> rating(const std::optional<QJsonValue> &value);

private:
    QCoro::Task<QJsonValue> post(QUrl url, QJsonObject body, QString what,
                                 RunContext context) const;

    HTTPService &m_session;
    QUrl m_base;
};
