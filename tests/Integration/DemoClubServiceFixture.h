#pragma once

#include "DemoClubService.h"
#include "DemoClubServiceClient.h"
#include "DemoSeats.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// A demo club service on 127.0.0.1 with its clock fixed, and a client of it.
class DemoClubServiceFixture : public ::testing::Test
{
protected:
    // A Thursday afternoon three days before the clocks go forward in the US (9 March 2025).
    static inline const QDateTime now = QDateTime(QDate(2025, 3, 6), QTime(15, 0), Qt::UTC);
    static inline const QString email = QStringLiteral("demo@example.com");
    static inline const QString password = QStringLiteral("pickle-demo");

    void SetUp() override
    {
        ASSERT_TRUE(service.listenOnLoopback(0).has_value());
        client.emplace(service.baseUrl(), service.controlToken());
    }

    DemoClubServiceClient &signedIn()
    {
        EXPECT_EQ(client->signIn(email, password).status, 200);
        return *client;
    }

    const Club &home() const { return service.schedule().clubs().first(); }

    // The first session, in schedule order, for which `accept` holds.
    const DemoSession *
    firstSession(const std::function<bool(const DemoSession &, const DemoSeats &)> &accept) const
    {
        for (const DemoSession &session : service.schedule().sessions()) {
            if (accept(session, DemoSeats(session, service.member()))) {
                return &session;
            }
        }
        return nullptr;
    }

    // A session of the home club, not cancelled, whose booking is open and that has not started.
    const DemoSession *
    bookable(const std::function<bool(const DemoSession &, const DemoSeats &)> &accept) const
    {
        return firstSession([&](const DemoSession &session, const DemoSeats &seats) {
            return session.club.id == home().id && !session.canceled &&
                   session.bookingOpens() <= clock.now() && session.start > clock.now() &&
                   accept(session, seats);
        });
    }

    ManualClock clock{now};
    DemoClubService service{DemoClubService::Options{}, clock};
    std::optional<DemoClubServiceClient> client;
};
