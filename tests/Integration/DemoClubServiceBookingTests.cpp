/*
 * Sends registrations to the demo club service as its signed-in member and checks the replies
 * against the service's own records. Tests pick a session by its state through bookable() or
 * firstSession(), register, then compare the reply with member().holding() and DemoSeats. Refusals
 * take two forms: a session that cannot be booked gives status 200 with a validation code, while a
 * request that is malformed, for someone else or for something unknown gives an HTTP error.
 */
#include "DemoBookingRoutes.h"
#include "DemoClubServiceFixture.h"

namespace {

const QString registrationPath = QStringLiteral("/sys/registrations/V3/ux/event");

class DemoClubServiceBooking : public DemoClubServiceFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because signing in needs the service and client to be
        // there.
        DemoClubServiceFixture::SetUp();
        signedIn();
    }

    // The waitlist key is left out unless asked for, so the default is the plain request that a
    // full session refuses.
    DemoClubServiceClient::Reply registerFor(const QString &eventId, bool waitlist = false)
    {
        QJsonObject body{{QStringLiteral("eventId"), eventId},
                         {QStringLiteral("memberId"), QJsonArray{service.member().memberId()}}};
        if (waitlist) {
            body.insert(QStringLiteral("waitlist"), true);
        }
        return client->relay("POST", registrationPath, {}, body);
    }

    // The second step for a registration that came back as Pending. The documents are the ids of
    // the agreements accepted; an empty array accepts none, and the tests expect the registration
    // to stay Pending.
    DemoClubServiceClient::Reply complete(int regId, const QJsonArray &documents)
    {
        return client->relay(
            "PUT",
            registrationPath + QLatin1Char('/') + QString::number(regId) +
                QStringLiteral("/complete"),
            {},
            QJsonObject{{QStringLiteral("memberId"), QJsonArray{service.member().memberId()}},
                        {QStringLiteral("acceptedDocuments"), documents}});
    }

    // Missing keys give undefined values, whose toArray() is empty, so a reply without refusal
    // yields nullopt and cannot be mistaken for code 0. Just the first field's code is read.
    static std::optional<int> validationCode(const QJsonObject &answer)
    {
        const QJsonArray fields =
            answer[QStringLiteral("validation")][QStringLiteral("fields")].toArray();
        if (fields.isEmpty()) {
            return std::nullopt;
        }
        return fields.first()[QStringLiteral("code")].toInt();
    }

    // Builds new DemoSeats on each call, so the label follows what the member holds at that
    // moment.
    QString callToAction(const DemoSession &session)
    {
        return DemoSeats(session, service.member()).callToAction();
    }
};

} // namespace

TEST_F(DemoClubServiceBooking, OpenSessionIsBookedAtOnce)
{
    const DemoSession *session = bookable([](const DemoSession &s, const DemoSeats &seats) {
        return s.completion == DemoSession::Completion::Immediate &&
               seats.callToAction() == u"Register";
    });
    ASSERT_NE(session, nullptr);
    // Taken before registering, because the later check is a drop of exactly one: 5 seats left
    // must become 4.
    const int before = DemoSeats(*session, service.member()).remaining();

    const auto reply = registerFor(session->id);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json()[QStringLiteral("regStatus")].toString().toLower(), u"complete");
    EXPECT_TRUE(reply.json()[QStringLiteral("regId")].isDouble());
    EXPECT_EQ(service.member().holding(session->id), DemoMember::Holding::Booked);
    EXPECT_EQ(DemoSeats(*session, service.member()).remaining(), before - 1);
    EXPECT_EQ(callToAction(*session), u"Cancel");

    // The same request a second time is refused by code and does not take another seat from the
    // session.
    const auto again = registerFor(session->id);
    EXPECT_EQ(validationCode(again.json()), DemoBookingRoutes::alreadyRegisteredCode);
}

TEST_F(DemoClubServiceBooking, FullSessionTakesAWaitlistRequest)
{
    const DemoSession *session = bookable([](const DemoSession &, const DemoSeats &seats) {
        return seats.callToAction() == u"Waitlist";
    });
    ASSERT_NE(session, nullptr);
    // Counted before joining, since the member goes to the end of the line: with 3 waiting, the
    // position must be 4.
    const int waiting = DemoSeats(*session, service.member()).waitlisted();

    // The plain request comes first, to show that a full session does not put the member on the
    // waitlist unasked.
    EXPECT_EQ(validationCode(registerFor(session->id).json()), DemoBookingRoutes::fullCode);
    const auto reply = registerFor(session->id, true);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json()[QStringLiteral("regStatus")].toString(), u"Complete");
    EXPECT_EQ(service.member().holding(session->id), DemoMember::Holding::Waitlisted);
    EXPECT_EQ(service.member().waitlistPosition(session->id), waiting + 1);
    EXPECT_EQ(callToAction(*session), u"Cancel Waitlist");
}

TEST_F(DemoClubServiceBooking, RefusalsComeAsValidationCodes)
{
    // Here the waitlist has no room either, which is why the table below expects the same code
    // with and without the waitlist flag.
    const auto full = bookable([](const DemoSession &, const DemoSeats &seats) {
        return seats.callToAction() == u"Full";
    });
    // Canceled sessions are ruled out, so the opening time is the one reason left for the refusal.
    const auto notOpen = firstSession([&](const DemoSession &s, const DemoSeats &) {
        return s.club.id == home().id && !s.canceled && s.bookingOpens() > clock.now();
    });
    const auto started = firstSession([&](const DemoSession &s, const DemoSeats &) {
        return s.club.id == home().id && s.start <= clock.now();
    });
    // Booking has opened and the start is still ahead, so only the cancellation can explain the
    // closed window.
    const auto canceled = firstSession([&](const DemoSession &s, const DemoSeats &) {
        return s.canceled && s.bookingOpens() <= clock.now() && s.start > clock.now();
    });
    struct Case
    {
        const DemoSession *session;
        bool waitlist;
        int code;
    };
    const QList<Case> cases{{full, false, DemoBookingRoutes::fullCode},
                            {full, true, DemoBookingRoutes::fullCode},
                            {notOpen, false, DemoBookingRoutes::tooSoonCode},
                            {started, false, DemoBookingRoutes::windowClosedCode},
                            {canceled, false, DemoBookingRoutes::windowClosedCode}};
    for (const Case &c : cases) {
        // Stops the test if the schedule offers no such session; the code names the row, as there
        // is no id to print.
        ASSERT_NE(c.session, nullptr) << c.code;
        const auto reply = registerFor(c.session->id, c.waitlist);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(validationCode(reply.json()), c.code) << c.session->id.toStdString();
        EXPECT_FALSE(service.member().holding(c.session->id).has_value());
    }
}

TEST_F(DemoClubServiceBooking, BookingOpens190HoursBeforeTheStart)
{
    // An Immediate session books in a single request, so the second attempt can end in a holding
    // without a completion step.
    const DemoSession *session = firstSession([&](const DemoSession &s, const DemoSeats &) {
        return s.club.id == home().id && !s.canceled && s.bookingOpens() > clock.now() &&
               s.completion == DemoSession::Completion::Immediate;
    });
    ASSERT_NE(session, nullptr);
    // One second before the opening is refused, and the exact second is accepted, so the limit is
    // inclusive. A start on Friday at 20:00 UTC opens on Thursday of the week before at 22:00. The
    // refused try must not block the later one.
    clock.set(session->start.addSecs(-190 * 3600 - 1));
    EXPECT_EQ(validationCode(registerFor(session->id).json()), DemoBookingRoutes::tooSoonCode);
    clock.set(session->start.addSecs(-190 * 3600));
    const auto reply = registerFor(session->id);
    EXPECT_FALSE(validationCode(reply.json()).has_value()) << reply.body.toStdString();
    EXPECT_EQ(service.member().holding(session->id), DemoMember::Holding::Booked);
}

TEST_F(DemoClubServiceBooking, AgreementIsAcceptedOnCompletion)
{
    // Both kinds go through the same steps; they differ in how the agreement id is written in the
    // reply.
    for (const auto completion :
         {DemoSession::Completion::Agreement, DemoSession::Completion::AgreementText}) {
        const DemoSession *session = bookable([&](const DemoSession &s, const DemoSeats &seats) {
            return s.completion == completion && !seats.isFull();
        });
        ASSERT_NE(session, nullptr);
        const auto registered = registerFor(session->id);
        ASSERT_EQ(registered.json()[QStringLiteral("regStatus")].toString(), u"Pending");
        const int regId = registered.json()[QStringLiteral("regId")].toInt();

        const auto read =
            client->relay("GET", registrationPath + QLatin1Char('/') + QString::number(regId));
        ASSERT_EQ(read.status, 200);
        const QJsonValue agreementId =
            read.json()[QStringLiteral("agreement")][QStringLiteral("agreementId")];
        // The id is a JSON string for AgreementText and a number otherwise. Going through QVariant
        // reads both, so "12" and 12 compare equal to the session's id.
        EXPECT_EQ(agreementId.isString(), completion == DemoSession::Completion::AgreementText);
        EXPECT_EQ(agreementId.toVariant().toInt(), session->agreementId);
        EXPECT_NE(read.json()[QStringLiteral("paymentMode")].toString(), u"upFront");

        // Completing without the agreement leaves the registration Pending and the member without
        // a place, and the same regId can still be completed afterwards. The trailing underscores
        // are needed because signed and unsigned are keywords.
        const auto unsigned_ = complete(regId, {});
        EXPECT_EQ(unsigned_.json()[QStringLiteral("regStatus")].toString(), u"Pending");
        EXPECT_FALSE(service.member().holding(session->id).has_value());

        const auto signed_ = complete(regId, {session->agreementId});
        EXPECT_EQ(signed_.json()[QStringLiteral("regStatus")].toString(), u"Complete");
        EXPECT_EQ(service.member().holding(session->id), DemoMember::Holding::Booked);
    }
}

TEST_F(DemoClubServiceBooking, PaidSessionAsksForPaymentUpFront)
{
    const DemoSession *session = bookable([](const DemoSession &s, const DemoSeats &seats) {
        // A full session would answer with a refusal, and there would be no regId to read back.
        return s.completion == DemoSession::Completion::PaymentUpFront && !seats.isFull();
    });
    ASSERT_NE(session, nullptr);
    const int regId = registerFor(session->id).json()[QStringLiteral("regId")].toInt();
    const auto read =
        client->relay("GET", registrationPath + QLatin1Char('/') + QString::number(regId));
    EXPECT_EQ(read.json()[QStringLiteral("paymentMode")].toString(), u"upFront");
    // Completing does not stand in for paying: the registration stays Pending and no place is
    // held.
    EXPECT_EQ(complete(regId, {}).json()[QStringLiteral("regStatus")].toString(), u"Pending");
    EXPECT_FALSE(service.member().holding(session->id).has_value());
}

TEST_F(DemoClubServiceBooking, RequestsForOthersOrUnknownThingsAreRefused)
{
    const DemoSession *session = bookable([](const DemoSession &, const DemoSeats &seats) {
        return seats.callToAction() == u"Register";
    });
    ASSERT_NE(session, nullptr);
    struct Case
    {
        QByteArray method;
        QString path;
        QJsonObject body;
        int status;
    };
    const QJsonArray member{service.member().memberId()};
    // Each row has one thing wrong: another member's id, an unknown event, no event at all, an
    // unknown registration read or completed, an id that is not a number, and a method that the
    // path does not take. The id "abc" is answered like an unknown number, with 404.
    const QList<Case> cases{
        {"POST",
         registrationPath,
         {{QStringLiteral("eventId"), session->id}, {QStringLiteral("memberId"), QJsonArray{0}}},
         403},
        {"POST",
         registrationPath,
         {{QStringLiteral("eventId"), QStringLiteral("1-1")}, {QStringLiteral("memberId"), member}},
         404},
        {"POST", registrationPath, {{QStringLiteral("memberId"), member}}, 400},
        {"GET", registrationPath + QStringLiteral("/999"), {}, 404},
        {"PUT",
         registrationPath + QStringLiteral("/999/complete"),
         {{QStringLiteral("memberId"), member}},
         404},
        {"PUT", registrationPath + QStringLiteral("/abc/complete"), {}, 404},
        {"GET", registrationPath, {}, 405},
    };
    for (const Case &c : cases) {
        // An empty object stands for no body at all, so those rows send none instead of an empty
        // JSON object.
        const auto body = c.body.isEmpty() ? std::nullopt : std::optional(c.body);
        EXPECT_EQ(client->relay(c.method, c.path, {}, body).status, c.status)
            << c.method.toStdString() << " " << c.path.toStdString();
    }
    // The first row names a real, open session, so this shows that the 403 came without booking
    // it.
    EXPECT_FALSE(service.member().holding(session->id).has_value());
}
