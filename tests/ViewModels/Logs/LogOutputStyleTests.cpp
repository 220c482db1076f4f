/*
 * Checks how log text is cut into styled runs. A line takes its colour from its leading mark,
 * double tildes switch striking on and off, and hits of a search query are set apart within the
 * pieces that result. The tables compare whole lists of runs built with the small helpers, so the
 * order and the split points count as much as the styles.
 */
#include "ViewModels/Logs/LogOutputStyle.h"

#include <gtest/gtest.h>

namespace LogOutputStyle {

// Stands in the namespace of StyledRun because gtest finds it by argument-dependent lookup.
// Without it a failed comparison would not show the runs in readable form.
inline void PrintTo(const StyledRun &run, std::ostream *out)
{
    *out << '"' << run.text.toStdString() << '"' << (run.bold ? " bold" : "")
         << (run.strike ? " struck" : "") << " colour " << static_cast<int>(run.color);
}

} // namespace LogOutputStyle

namespace {

using namespace LogOutputStyle;

StyledRun plain(const char *text, LineColor color = LineColor::primary)
{
    return {QString::fromUtf8(text), false, false, false, color};
}

StyledRun struck(const char *text, LineColor color = LineColor::primary)
{
    return {QString::fromUtf8(text), false, false, true, color};
}

// A hit sets both flags that the other two helpers leave off, and it keeps the colour and the
// strike of the text around it.
StyledRun match(const char *text, LineColor color = LineColor::primary, bool strike = false)
{
    return {QString::fromUtf8(text), true, true, strike, color};
}

// A line break is a run of its own, with its style members at their defaults.
const StyledRun lineBreak{QStringLiteral("\n")};

struct ColorCase
{
    const char *name;
    const char *line;
    LineColor color;
};

class LineColors : public ::testing::TestWithParam<ColorCase>
{};

TEST_P(LineColors, FollowTheTrimmedLeadingMark)
{
    EXPECT_EQ(lineColor(QString::fromUtf8(GetParam().line)), GetParam().color);
}

// The mark needs nothing after it, and a second plus changes nothing. The indented case has a
// blank, a tab and a no-break space before the plus, and all three are skipped. Lines with other
// marks, and the empty line, keep the primary colour.
INSTANTIATE_TEST_SUITE_P(
    Marks, LineColors,
    ::testing::Values(ColorCase{"Plus", "+ 2 added", LineColor::green},
                      ColorCase{"OnlyPlus", "+", LineColor::green},
                      ColorCase{"TwoPlus", "++ odd", LineColor::green},
                      ColorCase{"IndentedPlus", " \t\u00a0+ Open Play", LineColor::green},
                      ColorCase{"Check", "✓ Booked", LineColor::orange},
                      ColorCase{"Cross", "✗ Failed", LineColor::red},
                      ColorCase{"Minus", "- removed", LineColor::primary},
                      ColorCase{"Running", "⏳ Updating Calendar…", LineColor::primary},
                      ColorCase{"Warning", "⚠️ 1 calendar event not restored",
                                LineColor::primary},
                      ColorCase{"Reverted", "↩ Reverted: Sync Now", LineColor::primary},
                      ColorCase{"Empty", "", LineColor::primary}),
    [](const auto &param) { return std::string(param.param.name); });

// The runs are the complete expected result, in order. Empty text gives an empty list, not one
// empty run.
struct RunsCase
{
    const char *name;
    const char *text;
    const char *query;
    QList<StyledRun> runs;
};

class CombinedText : public ::testing::TestWithParam<RunsCase>
{};

// The query is searched for within each piece after the split and without regard to case. A query
// that spans a marker or a line break therefore finds nothing, and a blank query marks nothing.
TEST_P(CombinedText, SplitsMarkersAndMatchesPerPiece)
{
    EXPECT_EQ(
        combinedLogText(QString::fromUtf8(GetParam().text), QString::fromUtf8(GetParam().query)),
        GetParam().runs);
}

// In "a~~~b~~c" the first two tildes open the strike and the third is text, so "~b" is struck. In
// "a~~~~b" the strike opens and closes at once: the empty piece yields no run, and "a" and "b"
// stay separate. A marker left open ends with its line. A carriage return and a line feed count as
// two breaks.
INSTANTIATE_TEST_SUITE_P(
    Styling, CombinedText,
    ::testing::Values(
        RunsCase{"Empty", "", "", {}},
        RunsCase{"StruckOldValueInTheLineColour",
                 "✗ Time: ~~5 PM~~ → 6 PM",
                 "",
                 {plain("✗ Time: ", LineColor::red), struck("5 PM", LineColor::red),
                  plain(" → 6 PM", LineColor::red)}},
        RunsCase{"SingleMarkerStrikesToTheLineEndOnly",
                 "a~~b\nc",
                 "",
                 {plain("a"), struck("b"), lineBreak, plain("c")}},
        RunsCase{"ThreeTildes", "a~~~b~~c", "", {plain("a"), struck("~b"), plain("c")}},
        RunsCase{"AdjacentMarkers", "a~~~~b", "", {plain("a"), plain("b")}},
        RunsCase{"CarriageReturnLineFeedLeavesAnEmptyLine",
                 "a\r\nb",
                 "",
                 {plain("a"), lineBreak, lineBreak, plain("b")}},
        RunsCase{"MatchesInAGreenLine",
                 "+ Open Play open",
                 "OPEN",
                 {plain("+ ", LineColor::green), match("Open", LineColor::green),
                  plain(" Play ", LineColor::green), match("open", LineColor::green)}},
        RunsCase{"MatchInsideAStruckPiece",
                 "x ~~old~~",
                 "ol",
                 {plain("x "), match("ol", LineColor::primary, true), struck("d")}},
        RunsCase{"NoMatchAcrossAMarker", "ab~~cd", "b~~c", {plain("ab"), struck("cd")}},
        RunsCase{"NoMatchAcrossALine", "ab\ncd", "b\nc", {plain("ab"), lineBreak, plain("cd")}},
        RunsCase{"BlankQueryMarksNothing", "abc", " \t", {plain("abc")}},
        RunsCase{"MarkupStaysText", "<b>Court</b> &amp;", "", {plain("<b>Court</b> &amp;")}}),
    [](const auto &param) { return std::string(param.param.name); });

} // namespace
