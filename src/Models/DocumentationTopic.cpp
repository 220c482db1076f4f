/*
 * Holds the built-in help as plain data and answers look-ups over it. Each topic comes from a
 * function of its own; builtIn() puts them in order, and all() builds that list once, on first
 * use. Topics refer to each other by id text alone, so the compiler does not catch a misspelt id,
 * which topic() answers with nothing. matching() filters the list its caller passes, using the
 * texts that searchableText() gathers.
 */
#include "Models/DocumentationTopic.h"

#include "Models/TextFind.h"

#include <algorithm>

namespace {

using Section = DocumentationTopic::Section;

// Wraps a heading and a list as a section with no paragraphs. Both arguments are taken by value
// and moved on, so they are not copied once more.
Section bullets(QString heading, QStringList lines)
{
    // Designated initialisers must follow the order in which Section declares its members, so a
    // change of that order has to be repeated here.
    return Section{.heading = std::move(heading), .paragraphs = {}, .bullets = std::move(lines)};
}

// The counterpart for running text: the one string becomes a list with a single paragraph. A
// section with both kinds, or with two paragraphs, needs a Section written out in full.
Section paragraph(QString heading, QString text)
{
    return Section{.heading = std::move(heading), .paragraphs = {std::move(text)}, .bullets = {}};
}

// The texts go through here because many hold characters outside ASCII, such as arrows, dashes and
// emoji. The compiler joins adjacent literals with nothing between them, so a line that breaks
// between words keeps a blank before its closing quote.
QString t(const char *text)
{
    // The bytes must be UTF-8 when they arrive: a source saved or compiled in another encoding
    // would show wrong characters. The conversion happens at run time, once per literal, because
    // all() keeps the finished topics.
    return QString::fromUtf8(text);
}

// The page names fill Ctrl+1 to Ctrl+9 exactly: nine names for nine keys, General first and
// Upcoming last. A page added, dropped or moved in the sidebar changes what the numbers mean, so
// this sentence has to follow it. The find and text size keys are told again in logs(), and the
// right-click in menuBar() and sync() among others.
DocumentationTopic shortcuts()
{
    // Links compare the id: logs() is the one topic that points to "shortcuts", and its list has
    // to change together with this id.
    return {
        .id = t("shortcuts"),
        .title = t("Find & Keyboard Shortcuts"),
        .icon = t("keyboard"),
        .summary = t("Shortcuts that work in Settings and Documentation."),
        .sections =
            {
                bullets(t("Settings"),
                        {
                            t("Ctrl+1 – Ctrl+9 go to a settings page in sidebar order: General, "
                              "Reminders, Calendar, Book Now, Book Missed, Logs, What's New, "
                              "Contact, Upcoming."),
                            t("Ctrl+↑ / Ctrl+↓ go to the page above or below in the sidebar."),
                            t("Ctrl+[ / Ctrl+] or Ctrl+← / Ctrl+→ go back and forward between the "
                              "pages you visited; while you type in a field the arrow shortcuts "
                              "move the cursor instead."),
                            t("Ctrl+F finds on the current page; Ctrl+G / Ctrl+Shift+G (or Return "
                              "/ Shift+Return) go to the next or previous match, and Esc closes "
                              "the find bar."),
                            t("Ctrl++ / Ctrl+− / Ctrl+0 make the text larger, smaller or the "
                              "default size everywhere."),
                            t("Ctrl+W closes the window."),
                        }),
                bullets(t("Elsewhere"),
                        {
                            t("Ctrl+Shift+0 (while Settings or Documentation is open) opens this "
                              "documentation; Settings → Contact reaches it too."),
                            t("A right-click on the tray icon starts Sync Now."),
                        }),
            },
        .related = {t("logs"), t("menu-bar")},
    };
}

// A short path through the setup, with the details elsewhere: the rating tabs are explained in
// dupr(), the choice of clubs in clubs() and the calendar names in calendar(). Labels such as Look
// Up and Home Club appear in more than one of them, so a renamed control calls for a search across
// all the topics.
DocumentationTopic gettingStarted()
{
    // The angle brackets in "Pickleball @ <club>" are plain characters. A view that shows this as
    // rich text would take <club> for a tag, so the text has to be shown as plain text or escaped
    // first.
    return {
        .id = t("getting-started"),
        .title = t("Getting Started"),
        .icon = t("flag.checkered"),
        .summary = t("Ondrel keeps your Velocour pickleball sessions in your calendar and "
                     "reminders, matches them to your DUPR rating, and books sessions for you."),
        .sections =
            {
                bullets(t("First steps"),
                        {
                            t("In Settings → General enter your Velocour e-mail and password, and "
                              "under DUPR your DUPR ID with Look Up (or use the Manual tab)."),
                            t("Pick your Home Club (taken from Velocour on the first sync when you "
                              "leave it unset) and any Other Clubs."),
                            t("Allow calendar access (Settings → Calendar) and reminders access "
                              "(Settings → Reminders) when asked."),
                            t("Click the tray icon and press Sync, or right-click the icon."),
                        }),
                bullets(t("What a sync gives you"),
                        {
                            t("A calendar event for every session you are booked or waitlisted "
                              "for, in a \"Pickleball @ <club>\" calendar."),
                            t("A reminder timed just before booking opens for every session you "
                              "might want, in a \"Pickleball @ <club>\" list."),
                        }),
            },
        .related = {t("sync"), t("calendar"), t("reminders"), t("dupr"), t("clubs")},
    };
}

// Mixes both section kinds: the controls of the panel form a list, while the right-click, the
// running state and the orange dot get one paragraph each. The dot is described again in
// updates(), and the ignored right-click agrees with the rule in sync() that only one sync runs at
// a time, so their wording has to stay in step.
DocumentationTopic menuBar()
{
    // The id is "menu-bar", with a hyphen. shortcuts(), sync() and updates() link here by that
    // spelling, and topic() compares it exactly, so "menubar" finds nothing.
    return {
        .id = t("menu-bar"),
        .title = t("Menu Bar"),
        .icon = t("menubar.rectangle"),
        .summary = t("Everything starts from the pickleball icon in the tray."),
        .sections =
            {
                bullets(t("Clicking the icon"),
                        {
                            t("Sync runs Sync Now; while it runs the button becomes Stop and a "
                              "progress bar shows each step."),
                            t("Calendar Sync and Reminder Sync choose what Sync updates."),
                            t("Book Now and Book Missed book sessions."),
                            t("Settings and Quit."),
                        }),
                paragraph(t("Right-clicking the icon"),
                          t("A right-click runs Sync Now without opening the panel; a right-click "
                            "while a sync already runs does nothing.")),
                paragraph(t("While something runs"),
                          t("The icon gets a small spinning badge, and the current step (such as "
                            "\"Syncing Calendar…\" or a Book Now countdown) shows in its tooltip "
                            "and the panel until the run finishes.")),
                paragraph(t("Orange dot"),
                          t("An update is available; opening the panel offers to install it.")),
            },
        .related = {t("sync"), t("book-now"), t("book-missed"), t("updates")},
    };
}

// The first list is a sequence, so the place of a bullet carries meaning: ratings first, then the
// fetch, the calendar, the reminders and the log. Moving a bullet for looks would change what the
// text claims. The span it gives for a sync on day 0 runs from day -30 to day +60.
DocumentationTopic sync()
{
    // The launch limit as told here counts syncs of all kinds: with a maximum of 2, one Sync Now
    // and one background sync within the past hour are enough for the launch sync to be skipped.
    // The background interval also counts from the last sync of any kind: at 15 minutes, a manual
    // sync at 10:05 means no background sync before 10:20.
    return {
        .id = t("sync"),
        .title = t("Sync Now"),
        .icon = t("arrow.triangle.2.circlepath"),
        .summary = t("Sync fetches your clubs' schedules and your bookings from Velocour and "
                     "brings your calendar, reminders and DUPR rating up to date."),
        .sections =
            {
                bullets(
                    t("What happens, in order"),
                    {
                        t("DUPR: on the DUPR ID tab with Remember DUPR ID on, your ratings are "
                          "refreshed from your DUPR ID; otherwise, or when that lookup fails, the "
                          "saved ratings are used and the log says which, never as an error."),
                        t("Velocour: signs in, fetches every club's schedule and your "
                          "reservations, 30 days back and 60 ahead, and reads live spots and "
                          "waitlists of sessions whose booking is open."),
                        t("Calendar: adds, updates and removes events of booked sessions."),
                        t("Reminders: adds, updates, completes and removes booking reminders."),
                        t("Everything the sync did goes to Logs, where most of it can be undone."),
                    }),
                bullets(
                    t("Ways to start it"),
                    {
                        t("The Sync button in the panel, or a right-click on the tray icon."),
                        t("Sync on launch (Settings → General): with Launch at Login on, a sync "
                          "runs the first time the panel opens after launch. It is skipped once "
                          "\"Max syncs on launch per hour\" syncs of any kind (Sync Now, "
                          "background, launch) ran in the past hour, while Sync Now and "
                          "background sync always run; a Sync Now you start counts as that sync."),
                        t("Sync in the background (Settings → General): while the app is open it "
                          "syncs again whenever the last sync of any kind is older than the "
                          "chosen interval (15 minutes to 24 hours). It waits while a sync or "
                          "booking runs, never opens Settings (it waits until your login and "
                          "permissions are set), waits a full interval after a failed try, and "
                          "its log entries say \"Background Sync\"."),
                        t("Only one sync runs at a time."),
                    }),
                paragraph(t("Before it starts"),
                          t("When your Velocour login is missing, or calendar or reminders access "
                            "has not been given, Sync opens the settings page that needs it "
                            "instead of syncing.")),
            },
        .related = {t("calendar"), t("reminders"), t("dupr"), t("logs"), t("menu-bar")},
    };
}

// The account paragraph tells what a move takes along and what it leaves: events the app made go,
// events the member added stay, and an old calendar is removed only once empty. These limits are a
// promise about the member's own data, so a change to the moving code has to be checked against
// this text. logs() adds that such a move cannot be undone.
DocumentationTopic calendar()
{
    // The folder path is split over two literals right after a slash. That seam has no blank,
    // unlike a break between words, because a blank would show up inside the path.
    return {
        .id = t("calendar"),
        .title = t("Calendar"),
        .icon = t("calendar"),
        .summary = t("Booked and waitlisted sessions appear in your calendar, one calendar per "
                     "club."),
        .sections =
            {
                bullets(t("How it works"),
                        {
                            t("Each club gets its own calendar (\"Pickleball @ Elmstead 1\", "
                              "\"Pickleball @ Brackwater\" and so on); turning off \"Create folder "
                              "based on location\" (General) uses one \"Pickleball\" calendar."),
                            t("Every sync updates titles, times, courts and waitlist numbers, and "
                              "a cancellation at Velocour removes the event on the next sync."),
                            t("Sessions you already played stay in the calendar, although "
                              "Velocour stops listing them once they end."),
                            t("Notes and alerts you add to an event survive."),
                        }),
                paragraph(
                    t("Calendar account"),
                    t("Your calendars live in account folders under ~/.local/share/Ondrel/"
                      "Calendars: \"On This Computer\" is the program's own, and any other folder "
                      "there (one that vdirsyncer keeps in step with a CalDAV server, for "
                      "example) is an account too. Choosing another account in Settings → "
                      "Calendar moves every event the app created, past and upcoming, after "
                      "asking first; events you added are never moved, and old Pickleball "
                      "calendars are removed only once empty.")),
                bullets(t("Options"),
                        {
                            t("Remove past sessions during sync: every sync (Sync Now, "
                              "right-click and sync on launch) deletes events of sessions that "
                              "already ended, up to a year back; Book Now and Book Missed don't "
                              "touch the calendar."),
                            t("Delete Pickleball Events… removes the app's events; its pop-up asks "
                              "whether to include past events (off by default), and the deletion "
                              "can be undone from Logs."),
                        }),
            },
        .related = {t("sync"), t("title-format"), t("clubs"), t("logs")},
    };
}

// 190 hours are 7 days and 22 hours. By this text, booking for a session on Saturday at 18:00
// opens on the Friday eight days earlier at 20:00. With a lead of 15 minutes the alert goes off at
// 19:45, and with a lead of 0 at the opening itself.
DocumentationTopic reminders()
{
    // The title marks are samples of the scheme set out in titleFormat(): "(👥 2/6)" and "(⏳ 2/5)"
    // stand in both topics with the same meaning, so a change to the marks has to reach both.
    return {
        .id = t("reminders"),
        .title = t("Reminders"),
        .icon = t("bell"),
        .summary = t("A reminder goes off just before booking opens for each session you might "
                     "want, so you never miss the window."),
        .sections =
            {
                bullets(t("Which sessions get a reminder"),
                        {
                            t("Unbooked sessions within the look-ahead window (7, 14, 30 or 90 "
                              "days) that fit your DUPR range, your enabled Session Priorities and "
                              "your Weekly Schedule."),
                            t("Clinics and lessons switched on in Session Priorities; they only "
                              "ever get reminders and are never booked automatically."),
                        }),
                paragraph(t("Timing"),
                          t("Velocour opens booking 190 hours (about 8 days) before a session "
                            "starts; the reminder's alert is set 0–15 minutes before that, from "
                            "Settings → Reminders → Reminder Timing.")),
                bullets(t("How reminders change"),
                        {
                            t("Once booking opens the title shows how many players are in: "
                              "\"(👥 2/6)\" for 2 of 6, and \"(⏳ 2/5)\" for your place on a "
                              "waitlist."),
                            t("A booked session's reminder is marked complete, or deleted when you "
                              "choose so under Behavior."),
                            t("A reminder overlapping a booked session is deleted or marked "
                              "complete, again as you choose."),
                            t("Sessions outside your DUPR range, removed by the club or past the "
                              "look-ahead window are cleaned up."),
                            t("Your own notes, alerts, priority and flags survive title changes."),
                        }),
                paragraph(t("Auto-resolve conflicts"),
                          t("When on and two unbooked sessions overlap, only the higher-priority "
                            "one gets a reminder.")),
            },
        .related = {t("session-priorities"), t("dupr"), t("sync"), t("book-now")},
    };
}

// By the rule on gaps, "3.0-3.5" spans 0.50 and counts as small, because only more than 0.50 is
// large; "3.0-4.0" spans 1.00 and counts as large. Club-only names follow another rule: both BYO3
// samples shorten to the same first word and so share one type.
DocumentationTopic sessionPriorities()
{
    // Two ages appear here and mean different things: spot numbers from a sync are reused for 15
    // minutes, a saved schedule for 30. Twenty minutes after both were fetched, by this text,
    // opening a calendar looks the spots up again but does not fetch the schedule.
    return {
        .id = t("session-priorities"),
        .title = t("Session Priorities"),
        .icon = t("list.number"),
        .summary = t("Choose which kinds of sessions you want and in what order. Reminders, Book "
                     "Now and Book Missed all follow this list."),
        .sections =
            {
                bullets(
                    t("The list"),
                    {
                        t("Drag rows to reorder them; the top is the highest priority. Types "
                          "switched off never get reminders and are never booked."),
                        t("Standard types go by DUPR range: \"DUPR (Small Gap)\" sessions count "
                          "toward your rating and optional ones don't, and gaps of more than "
                          "0.50 count as large."),
                        t("Club-only types and clinics show on their club's tab, off until "
                          "switched on; clinics and lessons are reminders only."),
                        t("A club-only type is named by its first words: \"BYO3- Max 6 people "
                          "per court…\" and \"BYO3 (1 Member brings 3 others)\" are both "
                          "\"BYO3\"."),
                        t("\"Other\" shows only when it holds sessions you can play."),
                    }),
                bullets(t("What each row shows"),
                        {
                            t("Chips of the sessions the type would match at your current rating, "
                              "for example \"Mixed BYOP 3.0-4.0\"; a clinic chip names its level "
                              "and coach, such as \"Intermediate · Coach Dana\"."),
                            t("Badges: DUPR for sessions that count toward your rating, and a "
                              "price for paid sessions."),
                            t("The usual schedule, such as \"Usually Wed 6–8 PM\" or \"About 12 a "
                              "week\"."),
                            t("A click on a row (or its calendar button) opens a month calendar; a "
                              "click on a day lists its sessions, and a click on a session shows "
                              "price, coach and substitute, open spots (\"3/16 open spots\") or "
                              "\"5 waitlisted\"."),
                            t("Open spots and waitlists are looked up only when a calendar opens "
                              "and only for sessions whose booking is open; numbers from a sync in "
                              "the last 15 minutes are reused."),
                        }),
                bullets(t("Offline and loading"),
                        {
                            t("The last schedule fetched for each club is saved and shows at once, "
                              "with its fetch time, while a fresh one loads."),
                            t("A schedule under 30 minutes old is not fetched again; after a sync "
                              "only the days past the look-ahead window are fetched, and Refresh "
                              "always fetches everything."),
                            t("Clinic prices are saved and looked up again about once a week."),
                        }),
                paragraph(t("Other Clubs"),
                          t("Each Other Club has a tab that follows the Home Club order by "
                            "default; \"Use separate priorities\" gives it an order of its own.")),
            },
        .related = {t("reminders"), t("book-now"), t("book-missed"), t("dupr"), t("title-format")},
    };
}

// The sample ranges can be tried with a rating of 3.75: it fits "3.5-4.0" and "3.5+", but not
// "NR-3.5", which ends below it, nor "4.25", which means 4.25 and up. A member without a rating
// counts as 2.0, which lies below the 2.5 where Adv. Beginner starts.
DocumentationTopic dupr()
{
    // The quoted log phrases, such as "DUPR updated" and "using your manual ratings", are there
    // for a reader to recognise in a log entry, so they have to match the log's own wording.
    // sync() gives the fallback in short: when a lookup fails, the saved ratings are used and no
    // error is reported.
    return {
        .id = t("dupr"),
        .title = t("DUPR Ratings"),
        .icon = t("trophy"),
        .summary = t("Your DUPR ratings decide which sessions you're eligible for."),
        .sections =
            {
                bullets(t("How ratings are used"),
                        {
                            t("Doubles sessions use your doubles rating and singles sessions your "
                              "singles rating."),
                            t("A session's range must include your rating: \"3.5-4.0\", \"3.5+\" "
                              "(3.5 and up), \"NR-3.5\" (unrated up to 3.5), and a single number "
                              "like \"4.25\" means that value and up."),
                            t("Named levels without numbers map to ranges: Adv. Beginner 2.5-3.0, "
                              "Intermediate 3.0-3.5, Adv. Intermediate 3.5-4.0, Advanced 4.0+."),
                        }),
                bullets(
                    t("Getting your rating"),
                    {
                        t("Settings → General → DUPR has two tabs, both remembered; NR (not "
                          "rated) counts as 2.0."),
                        t("DUPR ID: paste your DUPR ID (in the DUPR app under MyDUPR, the share "
                          "button, Copy DUPR ID; the ? next to the field shows where) and press "
                          "Look Up, which shows your name and ratings and types them into the "
                          "Manual tab too. Only the DUPR ID works, not the number in a profile "
                          "link."),
                        t("Remember DUPR ID (right under the field, on by default) keeps the ID, "
                          "and every sync refreshes your ratings from it; the log says \"DUPR "
                          "updated\" when a rating changed and \"DUPR refreshed\" when none did."),
                        t("Manual: your doubles and singles ratings as typed, used by syncs as "
                          "they are."),
                        t("When a sync doesn't refresh (Manual, Remember off, or a failed lookup) "
                          "it uses the saved ratings, and the log says \"using your manual "
                          "ratings\" or \"using cached ratings from <date>\", never as an error."),
                        t("The app never signs in to DUPR: lookups go to Korvel DUPR Lookup "
                          "(linked under the DUPR ID tab), a free site that shows anyone's DUPR "
                          "without a paid DUPR account."),
                    }),
            },
        .related = {t("session-priorities"), t("reminders"), t("sync")},
    };
}

// The wait time divides the cases: a session already open is booked at once, and one that opens
// within the wait gets a countdown. With a wait of 30 minutes, an opening 20 minutes away is
// waited for and one 45 minutes away is not. That clinics and lessons are never booked is also
// told in reminders() and sessionPriorities().
DocumentationTopic bookNow()
{
    // The back-to-back option concerns a shared moment: with it on, a session from 18:00 to 19:30
    // and one from 19:30 to 21:00 do not count as overlapping. The arrows in the log samples are
    // each an arrow character followed by a variation selector, so an edit has to keep both.
    return {
        .id = t("book-now"),
        .title = t("Book Now"),
        .icon = t("calendar.badge.plus"),
        .summary = t("Books the sessions you want with one tap."),
        .sections =
            {
                bullets(t("What it books"),
                        {
                            t("Sessions whose booking window is already open are booked at once, "
                              "or waitlisted when full."),
                            t("When the next one opens within your wait time (Settings → Book Now, "
                              "1–120 minutes), a countdown runs in the panel and the session is "
                              "booked the moment booking opens; Stop cancels."),
                            t("Only sessions that fit your DUPR range, your enabled Session "
                              "Priorities, your Weekly Schedule and your weekly booking limit; "
                              "clinics, lessons and paid sessions are never booked."),
                        }),
                paragraph(t("Overlapping sessions"),
                          t("With Auto-resolve on, the higher-priority session wins; otherwise a "
                            "picker lets you choose. \"Allow back-to-back sessions\" treats one "
                            "session ending as another starts as not overlapping.")),
                paragraph(
                    t("The log"),
                    t("Each run lists what it booked, the \"✅ Last booked\", \"⬅️ "
                      "Previous\" and \"➡️ Next\" sessions, and any conflicts it resolved.")),
            },
        .related = {t("book-missed"), t("session-priorities"), t("logs")},
    };
}

// The counterpart of bookNow() for sessions whose booking has already opened, which is why no
// countdown is mentioned. The topic has one section, yet the braces around bullets() are needed,
// because `sections` is a list.
DocumentationTopic bookMissed()
{
    // The link to bookNow() runs both ways, and menuBar() and sessionPriorities() point here as
    // well. All three spell the id "book-missed".
    return {
        .id = t("book-missed"),
        .title = t("Book Missed"),
        .icon = t("clock.arrow.circlepath"),
        .summary = t("Catches up on sessions whose booking opened while you weren't around."),
        .sections =
            {
                bullets(t("How it works"),
                        {
                            t("Lists the sessions whose booking window already opened and that "
                              "can still be booked, at your rating and priorities."),
                            t("You pick which to book when some overlap, and the bookings go "
                              "through a few seconds apart."),
                            t("Respect schedule (on by default) limits it to your Weekly Schedule, "
                              "and Max sessions per run caps a big backlog."),
                            t("When nothing is bookable, the panel shows when the next session "
                              "opens."),
                        }),
            },
        .related = {t("book-now"), t("session-priorities")},
    };
}

// Booking separates the two kinds of club: by this text the Home Club alone is booked, while the
// others get events, reminders and priorities. Neither bookNow() nor bookMissed() repeats this
// limit, so a reader learns it here.
DocumentationTopic clubs()
{
    // The folder option is also described in calendar(), which adds that a single "Pickleball"
    // calendar is used without it. There the label "Create folder based on location" breaks across
    // two literals, so a plain search of the source for the whole phrase misses that place when
    // the control is renamed.
    return {
        .id = t("clubs"),
        .title = t("Clubs"),
        .icon = t("building.2"),
        .summary = t("Your Home Club is booked automatically; Other Clubs are tracked for your "
                     "calendar and reminders."),
        .sections =
            {
                bullets(t("Home Club and Other Clubs"),
                        {
                            t("The Home Club is taken from your Velocour profile when unset; Book "
                              "Now and Book Missed book only there."),
                            t("Other Clubs get reminders, calendar events and a Session Priorities "
                              "tab of their own, but are never booked automatically."),
                            t("Up to 10 Other Clubs."),
                            t("Clubs your membership doesn't include show locked."),
                        }),
                paragraph(t("Folders per club"),
                          t("\"Create folder based on location\" (General) gives each club its own "
                            "calendar and reminders list; changing it moves the existing events "
                            "and reminders on the next sync.")),
            },
        .related = {t("calendar"), t("reminders"), t("session-priorities")},
    };
}

// The marks can be worked out from their parts: "6/6 +3" is a full session with three people
// waiting, so the next to join is number 3 + 1 = 4. While the size is unknown the sign tells the
// cases apart, a minus for open spots and a plus for people waiting. The hourglass gives the
// member's own place, not a count of players.
DocumentationTopic titleFormat()
{
    // The order of the name parts can be read off the samples: "DUPR Mixed BYOP 3.0-4.0" has the
    // prefix, the gender, BYOP and the range, and skips Singles. Without the prefix the same name
    // serves as a sample chip in sessionPriorities(), so the two have to agree.
    return {
        .id = t("title-format"),
        .title = t("Session Names & Titles"),
        .icon = t("textformat"),
        .summary = t("How sessions are named in your calendar, reminders and Session Priorities."),
        .sections =
            {
                bullets(t("Names"),
                        {
                            t("Sessions that count toward your DUPR rating start with \"DUPR\" "
                              "(\"DUPR 3.5-4.0\", \"DUPR Mixed BYOP 3.0-4.0\", \"DUPR Singles "
                              "NR-3.5\"); optional ones have no prefix."),
                            t("The order is DUPR, gender (Mixed/Women/Men), Singles, BYOP, "
                              "rating."),
                            t("BYOP means bring your own partner, BYO3 one member bringing three "
                              "others; drills are only sessions with \"drill\" in their name."),
                            t("\"NR-3.5\" is used only when there is no lower number."),
                        }),
                paragraph(t("Title format"),
                          t("Settings → General → Title Format sets the order of name, date and "
                            "time, court, location and waitlist, the separator and the date and "
                            "time styles, with a live preview.")),
                bullets(t("👥 and ⏳ in titles"),
                        {
                            t("\"(👥 2/6)\" means 2 players in a session of 6, booked or not."),
                            t("\"(👥 6/6 +3)\" is full with 3 waitlisted, so joining now makes "
                              "you the 4th."),
                            t("\"(⏳ 2/5)\" is place 2 of 5 on the waitlist."),
                            t("\"(👥 -3)\" is 3 open spots while the session's size is not yet "
                              "known, and \"(👥 +3)\" 3 people waitlisted."),
                            t("Counts refresh every sync while booking is open, and a booked "
                              "session's size is looked up once."),
                        }),
            },
        .related = {t("calendar"), t("reminders"), t("session-priorities")},
    };
}

// Undo is described as the reverse of each sign: an item marked + is removed, one marked ✗ is made
// again and one marked ✓ gets its old values back. The stated exception, a move between calendar
// accounts, belongs to the account paragraph in calendar(), which says the app asks before such a
// move.
DocumentationTopic logs()
{
    // In shortcuts() Ctrl+F finds on the current page; here it narrows the list to the logs that
    // contain the text, and Ctrl+G opens the matches in turn. An edit that makes the two texts
    // alike would lose that difference.
    return {
        .id = t("logs"),
        .title = t("Logs & Undo"),
        .icon = t("doc.text.magnifyingglass"),
        .summary = t("Every sync, booking and cleanup is recorded in Settings → Logs."),
        .sections =
            {
                bullets(
                    t("Reading a log"),
                    {
                        t("+ added, ✓ changed (old values struck through), ✗ removed."),
                        t("Details are listed under Reminders, then Calendars; when a sync "
                          "touched more than one club, each section lists its clubs, Home Club "
                          "first."),
                        t("A sync's entry shows as soon as it starts, with a spinner, and fills "
                          "in as each step finishes; the spinner turns into the result when "
                          "done, and a stopped sync shows as Stopped."),
                        t("When Velocour has trouble during a sync, bookings and waitlist "
                          "places stay as they were and open spots keep their last known "
                          "numbers."),
                        t("The text size control matches Ctrl++ / Ctrl+− / Ctrl+0 everywhere "
                          "in the app."),
                    }),
                paragraph(t("Undo"),
                          t("The undo button reverts what a log entry did: it re-creates deleted "
                            "events and reminders, removes created ones and restores changed ones. "
                            "Moves between calendar accounts cannot be undone.")),
                paragraph(t("Finding things"),
                          t("Ctrl+F lists only the logs that contain some text, and Ctrl+G and "
                            "Ctrl+Shift+G open each match in turn.")),
            },
        .related = {t("sync"), t("shortcuts"), t("data")},
    };
}

// The text keeps three cases apart: a copy in the home directory with automatic installs on
// updates itself, the same copy with them off shows the orange dot and offers the install, and a
// system package is only told of new versions. A change to one case must not be worded as though
// it held for the others.
DocumentationTopic updates()
{
    // The sample beta version has the word in its name, but AppcastEntry::isBeta goes by the
    // entry's channel and not by such a name. menuBar() is both the one topic linked from here and
    // the one that links back.
    return {
        .id = t("updates"),
        .title = t("Updates & What's New"),
        .icon = t("sparkles"),
        .summary = t("The app checks for updates and installs them on its own."),
        .sections =
            {
                bullets(t("How updates arrive"),
                        {
                            t("The app checks for new versions every hour. With Install updates "
                              "automatically on (Settings → General, on by default) a new version "
                              "downloads in the background, its signature is checked, and it "
                              "installs as soon as nothing runs (no sync or booking, Settings "
                              "closed); the app quits and reopens on its own within seconds."),
                            t("Automatic installs work for the copy of Ondrel kept in "
                              "~/.local/opt/Ondrel; a copy installed as a system package is only "
                              "told about new versions and is updated with your package manager."),
                            t("Each update is noted in Logs (\"App Updated\") and What's New lists "
                              "what changed. With automatic installs off, the tray icon shows an "
                              "orange dot when an update is available and the panel offers to "
                              "install it."),
                            t("Settings → What's New lists every release with a short summary; "
                              "find (Ctrl+F) works there too and opens the matching release."),
                        }),
                bullets(t("Beta updates"),
                        {
                            t("Beta updates (Settings → General) bring test versions of new "
                              "features first, which may have broken or unfinished features."),
                            t("Beta versions are named like \"1.0.22 beta 1\" and marked Beta in "
                              "What's New, where detailed and short notes can be switched."),
                            t("Turning beta updates off keeps the current version until the next "
                              "regular release is newer; the app never goes back to an older "
                              "version."),
                        }),
            },
        .related = {t("menu-bar")},
    };
}

// Covers files that differ in what they hold: a backup can contain the login, while the report
// attachment and the diagnostic log are described as free of it. privacy() says the same, and
// members decide by it what to send, so a change to what is written out has to reach both texts.
DocumentationTopic data()
{
    // The limits read as ages: a normal log entry four days old is gone, while a warning of that
    // age stays until it is seven days old. The 5 MB limit holds for the whole log besides.
    return {
        .id = t("data"),
        .title = t("Backup, Bug Reports & Diagnostic Logs"),
        .icon = t("externaldrive"),
        .summary = t("Save and restore your settings, and send the developer what's needed to "
                     "fix a problem."),
        .sections =
            {
                bullets(t("Settings backup"),
                        {
                            t("Settings → General → Data → Export saves every setting to a file, "
                              "and Import restores it (after reinstalling or on another "
                              "computer)."),
                            t("Your Velocour login goes into the file unless \"Include Velocour "
                              "login\" is turned off when saving, so keep the file private."),
                            t("A backup from an older version still imports; settings it lacks go "
                              "back to their defaults."),
                        }),
                bullets(
                    t("Report a Bug"),
                    {
                        t("Settings → Contact → Report a Bug opens an e-mail to the developer "
                          "with what happened and the app and system versions, which you "
                          "review and send."),
                        t("\"Attach diagnostic logs\" (off by default) attaches one text file: "
                          "your settings with logins removed (e-mail addresses masked, like "
                          "\"j***@example.com\"), recent Logs, the diagnostic log and the app's "
                          "crash reports from the last week."),
                    }),
                bullets(t("Diagnostic logs"),
                        {
                            t("A detailed, timestamped record of syncs, bookings and Velocour "
                              "requests in ~/.local/state/Ondrel/logs, each sync or booking run "
                              "tagged on every line (like \"sync#A7F3\")."),
                            t("Normal entries last 3 days, warnings and errors 7 days, and the "
                              "whole log stays under 5 MB."),
                            t("It never contains passwords, sign-in tokens or member numbers."),
                            t("General → Data shows where it is (the arrow opens it in your file "
                              "manager), how big it is, and a Clear Logs button."),
                        }),
                paragraph(t("Warnings"),
                          t("Restore to Defaults, Clear All Pickleball Reminders, Delete "
                            "Pickleball Events, Clear Logs and Import Settings ask first. \"Don't "
                            "ask again\" skips a warning, and General → Data → Ask Again for All "
                            "Warnings (or Restore to Defaults) turns them all back on.")),
            },
        .related = {t("privacy"), t("logs")},
    };
}

// These statements are promises about the member's login and data, so code that stores, sends or
// logs either has to be held against this text. Two of them concern data that leaves the computer:
// the sign-in through the relay, and the rating lookup, which is said to carry the DUPR ID alone.
DocumentationTopic privacy()
{
    // A backup is the one place where the login may be written to a file, worded here as the
    // member's choice; data() names the option that leaves it out. The link to "getting-started"
    // is the only one which that topic receives.
    return {
        .id = t("privacy"),
        .title = t("Privacy & Your Login"),
        .icon = t("lock.shield"),
        .summary = t("Your Velocour login stays on this computer."),
        .sections =
            {
                bullets(t("Where your details live"),
                        {
                            t("Your Velocour login lives in your keyring."),
                            t("To sign in it passes through the app's own relay server, which "
                              "never stores or logs it."),
                            t("A DUPR ID lookup (Settings → General → DUPR) sends only the DUPR ID "
                              "to Korvel DUPR Lookup; the app never signs in to DUPR."),
                            t("Your calendar and reminders stay in their folders on this computer; "
                              "the app only creates and updates its own events and reminders."),
                            t("Bug reports and diagnostic logs never include your login or your "
                              "DUPR ID, and a settings backup includes the login only when you "
                              "choose so."),
                        }),
            },
        .related = {t("getting-started"), t("data")},
    };
}

// The order written here is the order of all() and, because matching() keeps it, also that of
// results found in it. A new topic function has no effect until it is called from this list.
QList<DocumentationTopic> builtIn()
{
    // The list reads row by row, from shortcuts() to privacy(), sixteen topics with an id each.
    // topic() stops at the first match, so a second entry with an id already in use could never be
    // looked up.
    return {shortcuts(), gettingStarted(),    menuBar(), sync(),    calendar(),
            reminders(), sessionPriorities(), dupr(),    bookNow(), bookMissed(),
            clubs(),     titleFormat(),       logs(),    updates(), data(),
            privacy()};
}

} // namespace

// Later calls return the same object as the first, so a reference to it or to one of its topics
// stays valid while the program runs.
const QList<DocumentationTopic> &DocumentationTopic::all()
{
    // A local static is initialised once even when several threads arrive together, and const
    // keeps a caller from changing what the others read.
    static const QList<DocumentationTopic> topics = builtIn();
    return topics;
}

// The id, the icon name and the related ids are left out, so a search for "trophy" does not find
// the rating topic through its icon.
QStringList DocumentationTopic::searchableText() const
{
    QStringList texts{title, summary};
    for (const auto &section : sections) {
        // Appending an empty list adds nothing, so a section made by bullets() with three lines
        // yields four texts: its heading and the lines. One made by paragraph() yields two.
        texts.append(section.heading);
        texts.append(section.paragraphs);
        texts.append(section.bullets);
    }
    return texts;
}

// The search covers only the list passed in: an id that exists in all() but was filtered out of
// `topics` gives nothing.
std::optional<DocumentationTopic> DocumentationTopic::topic(const QString &id,
                                                            const QList<DocumentationTopic> &topics)
{
    // Ids are compared exactly, case included, so "Logs" does not find "logs".
    const auto found =
        std::find_if(topics.begin(), topics.end(),
                     [&id](const DocumentationTopic &topic) { return topic.id == id; });
    // An unknown id and an empty list both end here; the end iterator must not be dereferenced
    // below.
    if (found == topics.end())
        return std::nullopt;
    // The caller gets a copy, which stays usable after `topics` is gone.
    return *found;
}

// Keeps the order of `topics` and copies each match whole, so the result can be passed on to
// topic(). When nothing matches, the list is empty.
QList<DocumentationTopic> DocumentationTopic::matching(const QString &query,
                                                       const QList<DocumentationTopic> &topics)
{
    QList<DocumentationTopic> result;
    std::copy_if(topics.begin(), topics.end(), std::back_inserter(result),
                 [&query](const DocumentationTopic &topic) {
                     // TextFind alone decides what counts as a match, an empty query included. The
                     // texts are gathered afresh for each topic at every call, so nothing has to
                     // be kept in step when a topic changes.
                     return TextFind::matches(query, topic.searchableText());
                 });
    return result;
}
