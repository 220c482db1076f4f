/*
 * Supplies the fixed entries of the Upcoming page and sorts each under a heading by its
 * availability flag. The list is built anew on each call, and its order is the order written here.
 */
#include "ViewModels/Settings/UpcomingFeatures.h"

namespace UpcomingFeatures {

QString Feature::section() const
{
    // The result is also part of findTexts, so a search for "Released" finds the released features
    // by their heading.
    return isAvailable ? releasedTitle : comingTitle;
}

QList<Feature> all()
{
    // Values follow the field order of Feature: icon, color, title, detail, isAvailable. The title
    // also forms the find id, as in "upcoming:Book Now", so two entries must not share one.
    // Adjacent literals join without a gap, so each piece of a long detail needs its own trailing
    // space.
    return {
        {QStringLiteral("calendar.badge.plus"), QStringLiteral("blue"), QStringLiteral("Book Now"),
         QStringLiteral("Books the sessions you want the moment you tap it: anything whose booking "
                        "window is already open right away, and the next one to open within your "
                        "wait time (with a countdown). Follows your Session Priorities, schedule "
                        "and weekly limits; overlapping sessions are settled by priority or a "
                        "picker."),
         true},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("orange"),
         QStringLiteral("Book Missed"),
         QStringLiteral("Catches up on sessions whose booking window already opened while you "
                        "weren't around. Lists the ones still bookable at your rating and "
                        "priorities, lets you pick when they overlap, then books them a few "
                        "seconds apart."),
         true},
        {QStringLiteral("bolt.badge.clock"), QStringLiteral("green"),
         QStringLiteral("Auto-Booking"),
         QStringLiteral("Books sessions automatically the moment their booking window opens."),
         false},
        {QStringLiteral("person.2.fill"), QStringLiteral("purple"),
         QStringLiteral("Partner Drill Matching"),
         QStringLiteral("Find BYOP drill partners with compatible ratings."), false},
        {QStringLiteral("chart.bar.fill"), QStringLiteral("teal"),
         QStringLiteral("Booking History & Stats"),
         QStringLiteral("Track your play frequency, session types, and rating trends over time."),
         false},
    };
}

} // namespace UpcomingFeatures
