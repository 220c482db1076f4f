/*
 * Checks the notes text of a reminder in both directions: building it and reading the session id
 * back. Building writes three generated lines and carries over what the member added to the old
 * notes. Reading finds the id by its prefix, so the two sides must agree on that prefix.
 */
#include "QtPrinting.h"

#include "SessionClassifier/ReminderNotes.h"

#include <gtest/gtest.h>

namespace {

// There is no newline at the end; kept text is joined on with an empty line between.
const QString machineLines =
    QStringLiteral("Session: Sat Aug 1 8:00 AM\nOpens: Fri Jul 24 6:00 AM\nvc-session-id:12345");

// Fixes the three generated values, so a case varies in its old notes alone.
QString notesKeeping(const std::optional<QString> &old)
{
    return ReminderNotes::makeNotes(QStringLiteral("Sat Aug 1 8:00 AM"),
                                    QStringLiteral("Fri Jul 24 6:00 AM"), QStringLiteral("12345"),
                                    old);
}

TEST(ReminderNotes, MachineLines)
{
    EXPECT_EQ(ReminderNotes::makeNotes(QStringLiteral("Sat Aug 1 8:00 AM"),
                                       QStringLiteral("Fri Jul 24 6:00 AM"),
                                       QStringLiteral("12345")),
              machineLines);
}

TEST(ReminderNotes, KeepsOnlyTheMembersLines)
{
    // Old generated lines are dropped even when indented, as with the stale opening line. The
    // match needs the space after the colon: "Session:x" is kept as the member's text. What
    // remains is trimmed at its outer ends, so "first" and an indented "note" keep the space
    // between them, but a leading indent is lost.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral(
             "Session: old\nOpens: old\nvc-session-id:12345\n\nBring water\n  Opens: stale"),
         machineLines + QStringLiteral("\n\nBring water")},
        {QStringLiteral("Session: old\nOpens: old\nvc-session-id:9"), machineLines},
        {QStringLiteral("\n  \n\t\n"), machineLines},
        {std::nullopt, machineLines},
        {QStringLiteral("vc-session-id:1\n\nfirst\n note\n\n"),
         machineLines + QStringLiteral("\n\nfirst\n note")},
        {QStringLiteral("\n  indented"), machineLines + QStringLiteral("\n\nindented")},
        {QStringLiteral("Session:x\n\tSession: y"), machineLines + QStringLiteral("\n\nSession:x")},
    };
    for (const auto &[old, expected] : cases)
        EXPECT_EQ(notesKeeping(old), expected) << str(old);
}

TEST(ReminderNotes, ExtractsId)
{
    // The id is the trimmed rest of the first matching line. An empty rest gives nothing instead
    // of reading on into the next line, and the prefix must match in case.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"abc vc-session-id: 987 \nmore", QStringLiteral("987")},
        {"vc-session-id:\nx", std::nullopt},
        {"Session: x\nOpens: y", std::nullopt},
        {"VC-SESSION-ID:1", std::nullopt},
        {"vc-session-id:1\nvc-session-id:2", QStringLiteral("1")},
        {"Session: a\nOpens: b\nvc-session-id:12345", QStringLiteral("12345")},
    };
    for (const auto &[notes, expected] : cases)
        EXPECT_EQ(ReminderNotes::extractId(QString::fromUtf8(notes)), expected) << notes;
    EXPECT_EQ(ReminderNotes::prefix.size(), 14);
}

} // namespace
