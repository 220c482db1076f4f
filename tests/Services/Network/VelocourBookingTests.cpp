/*
 * Drives booking, event details and level texts against queued HTTP answers, and checks both the
 * results and the requests sent. A booking starts with a POST; when the answer does not report the
 * registration as complete, the service reads the registration with a GET and finishes it with a
 * PUT. The tables walk through the points where this chain can stop, each with the answers queued
 * in the order of the requests. Later tests cover how event ids become addresses and how costs,
 * sizes and levels are read from the details.
 */
#include "VelocourServiceFixture.h"

#include <QJsonArray>

namespace {

using namespace std::chrono_literals;
using Result = VelocourService::BookingResult;

// Fills in only the id, the one value of the session that these tests look for in the request.
Session sessionWithId(const QString &id)
{
    Session session;
    session.id = id;
    return session;
}

class VelocourBooking : public VelocourServiceTest
{
protected:
    // Runs a whole booking of ev-9, follow-up requests included, so the answers have to be queued
    // before it is called.
    Outcome<Result> book(bool waitlist = false)
    {
        return run(service.registerSession(auth, sessionWithId(QStringLiteral("ev-9")), waitlist,
                                           context));
    }
    // The address of the first request. Reading registration 9 adds /9 to it, and completing it
    // adds /9/complete.
    QString registration() const
    {
        return base() + QStringLiteral("/sys/registrations/V3/ux/event");
    }
};

TEST_F(VelocourBooking, RegistrationRequestGoesStraightOutWithTheMemberAsANumber)
{
    // A complete status in the first answer ends the booking, so one queued answer is enough. The
    // status is sent as Complete here, COMPLETE and complete elsewhere, and is taken alike.
    http.enqueue(json(200, R"({"regId":9,"regStatus":"Complete"})"));
    EXPECT_EQ(book().value, Result::booked(9));

    ASSERT_EQ(http.requests().size(), 1);
    const HTTPRequest &request = http.requests().first();
    EXPECT_EQ(request.url.toString(), registration());
    EXPECT_EQ(request.method, QByteArrayLiteral("POST"));
    EXPECT_EQ(request.timeout, 60s);
    // A slow club may take most of its idle time twice over and still book the seat.
    EXPECT_EQ(request.deadline, 180s);
    // Compares the full list, so an extra header fails the test as much as a missing one.
    EXPECT_EQ(headerNames(request), (QList<QByteArray>{"Accept", "Content-Type", "Origin",
                                                       "X-TIMESTAMP", "X-VCF-JWE", "X-VCF-SSOID"}));
    // The member id is held as text but must go out as a number inside a list. The whole body is
    // compared, which also rules out keys that are not expected.
    EXPECT_EQ(sentBody(request), (QJsonObject{{QStringLiteral("eventId"), QStringLiteral("ev-9")},
                                              {QStringLiteral("memberId"), QJsonArray{1234}}}))
        << "without the waitlist the key is absent";
}

TEST_F(VelocourBooking, AWaitlistRequestSaysSoAndIsWaitlisted)
{
    http.enqueue(json(200, R"({"regId":9,"regStatus":"COMPLETE"})"));
    // The answer has the same shape as for a booked seat. What makes the result waitlisted is the
    // request that was made, not anything the club sent back.
    EXPECT_EQ(book(true).value, Result::waitlisted(9));
    EXPECT_EQ(sentBody(http.requests().first()).value(QStringLiteral("waitlist")),
              QJsonValue(true));
}

TEST_F(VelocourBooking, AMemberIdThatIsNoNumberRegistersNobody)
{
    // Changes the auth of this test alone, as GoogleTest builds a new fixture object for each
    // test.
    auth.memberId = QStringLiteral("M-77");
    const auto outcome = book();
    // The refusal is a result of the booking, not an error of the call, so the outcome holds a
    // value.
    ASSERT_TRUE(outcome.value.has_value());
    EXPECT_EQ(outcome.value->kind, Result::Kind::failed);
    EXPECT_FALSE(outcome.value->message.isEmpty());
    // The id is checked before anything is sent, so no registration can be left open at the club.
    EXPECT_TRUE(http.requests().isEmpty());
}

struct PostCase
{
    const char *name;
    const char *answer;
    Result expected;
};

// Covers the first answers that settle a booking on their own, whether it succeeded or not.
class VelocourRegistrationAnswer : public VelocourBooking,
                                   public ::testing::WithParamInterface<PostCase>
{};

TEST_P(VelocourRegistrationAnswer, EndsWithoutFurtherRequests)
{
    // Just one answer is queued, and the count below shows that no second request was made.
    http.enqueue(json(200, GetParam().answer));
    EXPECT_EQ(book().value, GetParam().expected);
    EXPECT_EQ(http.requests().size(), 1);
}

// A validation code wins over a regId in the same answer, as in full. With several codes the first
// decides: 40 before 30 gives tooSoon, not full. Code 37 has a text of its own, while an unknown
// one such as 12 is named by its number. A regId sent as the text "9" counts as missing, and an
// empty list of fields does not stop a booking that is otherwise complete.
INSTANTIATE_TEST_SUITE_P(
    Network, VelocourRegistrationAnswer,
    ::testing::Values(PostCase{"full", R"({"validation":{"fields":[{"code":30}]},"regId":1})",
                               Result::full()},
                      PostCase{"tooSoon", R"({"validation":{"fields":[{"code":40},{"code":30}]}})",
                               Result::tooSoon()},
                      PostCase{"windowClosed", R"({"validation":{"fields":[{"code":37}]}})",
                               Result::failed(QStringLiteral("Booking window closed"))},
                      PostCase{"otherCode", R"({"validation":{"fields":[{"code":12}]}})",
                               Result::failed(QStringLiteral("Registration error code 12"))},
                      PostCase{"noRegId", R"({"regStatus":"complete"})",
                               Result::failed(QStringLiteral("Missing regId in response"))},
                      PostCase{"textRegId", R"({"regId":"9","regStatus":"complete"})",
                               Result::failed(QStringLiteral("Missing regId in response"))},
                      PostCase{"emptyValidationIsIgnored",
                               R"({"validation":{"fields":[]},"regId":3,"regStatus":"complete"})",
                               Result::booked(3)}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(VelocourBooking, AnOpenRegistrationIsReadAndCompletedWithItsAgreement)
{
    // Pending sends the booking on to its second and third request, which take the next two
    // answers in turn.
    http.enqueue(json(200, R"({"regId":9,"regStatus":"pending"})"));
    http.enqueue(json(200, R"({"agreement":{"agreementId":"55"}})"));
    // An empty body with status 200 is enough for the completion to count as done.
    http.enqueue(json(200, ""));
    EXPECT_EQ(book().value, Result::booked(9));

    ASSERT_EQ(http.requests().size(), 3);
    const HTTPRequest &read = http.requests()[1];
    EXPECT_EQ(read.url.toString(), registration() + QStringLiteral("/9"));
    EXPECT_EQ(read.effectiveMethod(), QByteArrayLiteral("GET"));
    EXPECT_EQ(read.timeout, 60s);
    const HTTPRequest &complete = http.requests()[2];
    EXPECT_EQ(complete.url.toString(), registration() + QStringLiteral("/9/complete"));
    EXPECT_EQ(complete.method, QByteArrayLiteral("PUT"));
    EXPECT_EQ(complete.timeout, 60s);
    // The agreement came as the text "55" and has to go back as the number 55, in a list like the
    // member id.
    EXPECT_EQ(sentBody(complete),
              (QJsonObject{{QStringLiteral("memberId"), QJsonArray{1234}},
                           {QStringLiteral("acceptedDocuments"), QJsonArray{55}}}));
}

// A booking whose first answer left the registration open, described by the answers to the read
// and to the completion.
struct CompletionCase
{
    const char *name;
    const char *registration;
    std::optional<const char *> completion; // absent: no completion may be sent
    // The ids the completion must send. It stays empty where there is no usable agreement, and is
    // not looked at when no completion is sent.
    QJsonArray acceptedDocuments;
    Result expected;
};

class VelocourCompletion : public VelocourBooking,
                           public ::testing::WithParamInterface<CompletionCase>
{};

TEST_P(VelocourCompletion, Ends)
{
    // A regId without any status counts as a registration that is still open, so the read follows.
    http.enqueue(json(200, R"({"regId":4})"));
    http.enqueue(json(200, GetParam().registration));
    if (GetParam().completion)
        http.enqueue(json(200, *GetParam().completion));
    EXPECT_EQ(book(true).value, GetParam().expected);
    // Two requests mean that the booking stopped after the read; the third is the completion,
    // which must not go out in such a case.
    ASSERT_EQ(http.requests().size(), GetParam().completion ? 3 : 2);
    if (GetParam().completion) {
        // A missing key would read as undefined and differ from an empty list, so the key must be
        // there even when no document is accepted.
        EXPECT_EQ(sentBody(http.requests()[2]).value(QStringLiteral("acceptedDocuments")),
                  QJsonValue(GetParam().acceptedDocuments));
    }
}

// The payment mode is matched with its case: upFront stops the booking before completion, upfront
// does not. An agreement id such as "x5" is left out and the completion still goes out, with an
// empty list. After the completion, a cancelled or pending status is a failure, while another
// status such as active, no status, or a body that is not JSON counts as done. Validation codes
// mean the same here as in the first answer: 30 is full and 40 is too soon.
INSTANTIATE_TEST_SUITE_P(
    Network, VelocourCompletion,
    ::testing::Values(
        CompletionCase{
            "paidUpFront",
            R"({"paymentMode":"upFront"})",
            std::nullopt,
            {},
            Result::failed(QStringLiteral("Paid session; finish booking it on the Velocour site"))},
        CompletionCase{"validationOnRead",
                       R"({"validation":{"fields":[{"code":30}]}})",
                       std::nullopt,
                       {},
                       Result::full()},
        CompletionCase{
            "noAgreement", R"({"paymentMode":"upfront"})", "{}", {}, Result::waitlisted(4)},
        CompletionCase{"numericAgreement", R"({"agreement":{"agreementId":55}})", "{}",
                       QJsonArray{55}, Result::waitlisted(4)},
        CompletionCase{"unreadableAgreementIsDropped",
                       R"({"agreement":{"agreementId":"x5"}})",
                       "not json",
                       {},
                       Result::waitlisted(4)},
        CompletionCase{"leftCancelled",
                       "{}",
                       R"({"regStatus":"Cancelled"})",
                       {},
                       Result::failed(QStringLiteral(
                           "Velocour left the registration cancelled, not completed"))},
        CompletionCase{"leftPending",
                       "{}",
                       R"({"regStatus":"PENDING"})",
                       {},
                       Result::failed(QStringLiteral(
                           "Velocour left the registration pending, not completed"))},
        CompletionCase{"validationOnCompletion",
                       "{}",
                       R"({"validation":{"fields":[{"code":40}]}})",
                       {},
                       Result::tooSoon()},
        CompletionCase{
            "otherStatusIsDone", "{}", R"({"regStatus":"active"})", {}, Result::waitlisted(4)}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// A booking that ends in an error of the call rather than in a failed result.
struct BookingErrorCase
{
    const char *name;
    // One answer for each request up to the one that goes wrong, in the order they are made.
    QList<HTTPResponse> answers;
    QString expected;
};

class VelocourBookingError : public VelocourBooking,
                             public ::testing::WithParamInterface<BookingErrorCase>
{};

TEST_P(VelocourBookingError, IsThrown)
{
    for (const HTTPResponse &answer : GetParam().answers)
        http.enqueue(answer);
    const auto outcome = book();
    ASSERT_TRUE(outcome.failed());
    // An error is held either as a VCError or as plain text in otherError, so the expected text is
    // compared with whichever is present.
    EXPECT_EQ(outcome.vcError ? outcome.vcError->description() : outcome.otherError,
              GetParam().expected);
}

// An HTTP error names the step that met it: registerSession, getRegistration or
// completeRegistration, then the status and the body. With an empty body the text still ends in a
// colon and a space. Unlike the answer to a completion, the first answer must be a JSON object,
// since the regId is taken from it; text that is not JSON and a JSON list give different errors.
INSTANTIATE_TEST_SUITE_P(
    Network, VelocourBookingError,
    ::testing::Values(
        BookingErrorCase{
            "conflict", {json(409, "taken")}, QStringLiteral("registerSession HTTP 409: taken")},
        BookingErrorCase{"notJson",
                         {json(200, "<html/>")},
                         QStringLiteral("JSONReadError: The data couldn't be read because it isn't "
                                        "in the correct format.")},
        BookingErrorCase{"notAnObject",
                         {json(200, "[]")},
                         QStringLiteral("Unexpected response: response is not a JSON object")},
        BookingErrorCase{"readRefused",
                         {json(200, R"({"regId":4})"), json(401, "")},
                         QStringLiteral("getRegistration HTTP 401: ")},
        BookingErrorCase{"completionRefused",
                         {json(200, R"({"regId":4})"), json(200, "{}"), json(500, "oops")},
                         QStringLiteral("completeRegistration HTTP 500: oops")}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// An event id is placed in the path of an address, so a slash, question mark or hash in it must
// not change which address is asked.
TEST_F(VelocourServiceTest, EventIdsStayOnePathSegment)
{
    http.enqueue(json(200, R"({"cost":15})"));
    http.enqueue(json(200, "{}"));
    EXPECT_EQ(run(service.fetchEventCost(QStringLiteral("a b/../c"), auth, context)).value,
              std::optional<double>(15.0));
    // The result does not matter here, only the address that was asked for.
    run(service.fetchRegistrationDetail(QStringLiteral("x?y#z"), auth, context));

    ASSERT_EQ(http.requests().size(), 2);
    // Compared fully encoded, since a decoded address would not show whether the slashes had been
    // escaped. With them written as %2F, the two dots between them stay part of the segment and do
    // not climb to the folder above.
    EXPECT_EQ(http.requests()[0].url.toString(QUrl::FullyEncoded),
              base() + QStringLiteral("/ux/web-schedules/v2/events/a%20b%2F..%2Fc"));
    EXPECT_EQ(http.requests()[0].timeout, 20s);
    EXPECT_EQ(http.requests()[1].url.toString(QUrl::FullyEncoded),
              base() + QStringLiteral("/ux/web-schedules/v2/events/x%3Fy%23z/registration"));
    EXPECT_EQ(http.requests()[1].timeout, 20s);

    // Addresses are kept between requests: one id, asked for again, with and without a suffix.
    http.enqueue(json(200, "{}"));
    http.enqueue(json(200, R"({"cost":15})"));
    // Now the address with the suffix is asked for first and the plain one second. A kept address
    // that had taken on the suffix would show in the comparison with the very first request.
    run(service.fetchRegistrationDetail(QStringLiteral("a b/../c"), auth, context));
    run(service.fetchEventCost(QStringLiteral("a b/../c"), auth, context));
    ASSERT_EQ(http.requests().size(), 4);
    EXPECT_EQ(http.requests()[2].url.toString(QUrl::FullyEncoded),
              base() + QStringLiteral("/ux/web-schedules/v2/events/a%20b%2F..%2Fc/registration"));
    EXPECT_EQ(http.requests()[3].url, http.requests()[0].url);
    // An id that reads like another id with a suffix is still its own single segment.
    http.enqueue(json(200, R"({"cost":15})"));
    // The slash before registration belongs to the id and goes out as %2F. The request before last
    // had a real slash there, so the two must not share a kept address.
    run(service.fetchEventCost(QStringLiteral("a b/../c/registration"), auth, context));
    ASSERT_EQ(http.requests().size(), 5);
    EXPECT_EQ(http.requests()[4].url.toString(QUrl::FullyEncoded),
              base() + QStringLiteral("/ux/web-schedules/v2/events/a%20b%2F..%2Fc%2Fregistration"));

    // Escaping cannot help these ids: dots are left as they are in an address, where a segment of
    // one or two dots is a step in the path, and an empty id leaves no segment at all.
    for (const QString &id : {QStringLiteral("."), QStringLiteral(".."), QString()}) {
        const auto refused = run(service.fetchRegisteredCount(id, auth, context));
        ASSERT_TRUE(refused.vcError.has_value());
        EXPECT_EQ(refused.vcError->description(),
                  QStringLiteral("Unexpected response: Invalid eventId: ") + id);
    }
    EXPECT_EQ(http.requests().size(), 5) << "a refused id sends nothing";
}

// The context of an error shows the id as the caller gave it, with its space, although the address
// carries it encoded.
TEST_F(VelocourServiceTest, DetailErrorsNameTheRawId)
{
    http.enqueue(json(404, "none"));
    http.enqueue(json(503, ""));
    const auto detail = run(service.fetchEventAttributeText(QStringLiteral("a b"), auth, context));
    ASSERT_TRUE(detail.vcError.has_value());
    // The name in the context is that of the detail request, not of the method called here.
    EXPECT_EQ(detail.vcError->context(), QStringLiteral("fetchEventDetail(a b)"));
    const auto registrationDetail =
        run(service.fetchRegistrationDetail(QStringLiteral("a b"), auth, context));
    ASSERT_TRUE(registrationDetail.vcError.has_value());
    EXPECT_EQ(registrationDetail.vcError->context(),
              QStringLiteral("fetchRegistrationDetail(a b)"));
}

// One event detail and what two separate calls read from it, the cost and the number of registered
// guests.
struct CostCase
{
    const char *name;
    const char *detail;
    std::optional<double> cost;
    std::optional<int> registered;
};

class VelocourEventDetail : public VelocourServiceTest,
                            public ::testing::WithParamInterface<CostCase>
{};

TEST_P(VelocourEventDetail, Reads)
{
    // Queued twice because each of the two calls below makes its own request.
    http.enqueue(json(200, GetParam().detail));
    http.enqueue(json(200, GetParam().detail));
    const auto cost = run(service.fetchEventCost(QStringLiteral("e"), auth, context));
    const auto registered = run(service.fetchRegisteredCount(QStringLiteral("e"), auth, context));
    // The value is an optional within an optional: the outer one says that the call succeeded, the
    // inner one whether the detail held a usable number.
    ASSERT_TRUE(cost.value && registered.value);
    EXPECT_EQ(*cost.value, GetParam().cost);
    EXPECT_EQ(*registered.value, GetParam().registered);
}

// Zero is treated differently in the two fields: a cost of 0 reads as no cost, while 0 registered
// guests is a real count. A negative cost is dropped too. A count with a fraction, such as 7.5,
// and numbers sent as text are not read.
INSTANTIATE_TEST_SUITE_P(
    Network, VelocourEventDetail,
    ::testing::Values(CostCase{"integers", R"({"cost":15,"registeredGuestCount":7})", 15.0, 7},
                      CostCase{"fraction", R"({"cost":12.5,"registeredGuestCount":7.5})", 12.5,
                               std::nullopt},
                      CostCase{"zero", R"({"cost":0,"registeredGuestCount":0})", std::nullopt, 0},
                      CostCase{"negative", R"({"cost":-3})", std::nullopt, std::nullopt},
                      CostCase{"texts", R"({"cost":"15","registeredGuestCount":"7"})", std::nullopt,
                               std::nullopt}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

struct SizeCase
{
    const char *name;
    const char *detail;
    // In order: the spots remaining, the number waitlisted and the size of the event.
    VelocourService::RegistrationDetail expected;
};

class VelocourRegistrationDetail : public VelocourServiceTest,
                                   public ::testing::WithParamInterface<SizeCase>
{};

TEST_P(VelocourRegistrationDetail, Reads)
{
    http.enqueue(json(200, GetParam().detail));
    EXPECT_EQ(run(service.fetchRegistrationDetail(QStringLiteral("e"), auth, context)).value,
              GetParam().expected);
}

// The size comes from totalSpots, so 16 wins over a capacity of 20, which is used when totalSpots
// is absent. A totalSpots that is present but null hides the capacity, and the roster limit of 12
// is taken instead. Remaining spots sent as the text "3" are not read, which leaves the detail
// empty.
INSTANTIATE_TEST_SUITE_P(
    Network, VelocourRegistrationDetail,
    ::testing::Values(
        SizeCase{"totalSpotsWins",
                 R"({"remainingSpots":0,"totalWaitlisted":2,"totalSpots":16,"capacity":20})",
                 {0, 2, 16}},
        SizeCase{"capacity", R"({"capacity":20})", {std::nullopt, std::nullopt, 20}},
        SizeCase{
            "nullTotalSpotsHidesCapacity",
            R"({"totalSpots":null,"capacity":20,"rules":{"rosterLimitRule":{"maxAttendees":12}}})",
            {std::nullopt, std::nullopt, 12}},
        SizeCase{"nothing", R"({"remainingSpots":"3"})", {}}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

struct LevelCase
{
    const char *name;
    const char *attributes;
    std::optional<QString> expected;
};

// Needs no service fixture, as levelDescriptor is called without a service object and sends no
// request.
class VelocourLevelDescriptor : public ::testing::TestWithParam<LevelCase>
{};

TEST_P(VelocourLevelDescriptor, Reads)
{
    // Text that does not parse would give an empty object here and look like an event without a
    // level.
    const QJsonObject attributes = QJsonDocument::fromJson(GetParam().attributes).object();
    EXPECT_EQ(VelocourService::levelDescriptor(attributes), GetParam().expected);
}

// A text that is itself a range comes first, then the doubles limits, then the singles limits, and
// last any other text that is not blank. So "Intermediate" gives way to 3.0-3.5 DUPR, but "All
// Levels" stays when there are no limits. A lone minimum gets a plus and a lone maximum starts
// with NR. A limit sent as the number 4.0 is written 4, while the text "4.0" keeps its form. A
// word such as "three" is no limit, so the singles minimum is used.
INSTANTIATE_TEST_SUITE_P(
    Network, VelocourLevelDescriptor,
    ::testing::Values(
        LevelCase{"rangeTextWins", R"({"attribute text":" 3.0-3.5 ","min doubles dupr":"4.0"})",
                  QStringLiteral("3.0-3.5")},
        LevelCase{
            "doublesRange",
            R"({"attribute text":"Intermediate","min doubles dupr":"3.0","max doubles dupr":"3.5"})",
            QStringLiteral("3.0-3.5 DUPR")},
        LevelCase{"singlesMinimum", R"({"min singles dupr":4.0})",
                  QStringLiteral("Singles 4+ DUPR")},
        LevelCase{"singlesMinimumAsText", R"({"min singles dupr":"4.0"})",
                  QStringLiteral("Singles 4.0+ DUPR")},
        LevelCase{"doublesMaximum", R"({"max doubles dupr":" 2.5"})",
                  QStringLiteral("NR-2.5 DUPR")},
        LevelCase{"doublesWinsOverSingles",
                  R"({"max doubles dupr":"3.5","min singles dupr":"4.0"})",
                  QStringLiteral("NR-3.5 DUPR")},
        LevelCase{"wordMinimumIgnored", R"({"min doubles dupr":"three","min singles dupr":"4.5"})",
                  QStringLiteral("Singles 4.5+ DUPR")},
        LevelCase{"plainTextWithoutDescriptor", R"({"attribute text":"All Levels"})",
                  QStringLiteral("All Levels")},
        LevelCase{"blankTextWithoutDescriptor", R"({"attribute text":"  "})", std::nullopt},
        LevelCase{"nothing", R"({"other":"x"})", std::nullopt}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

} // namespace
