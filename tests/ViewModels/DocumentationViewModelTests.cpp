/*
 * Checks how the documentation page filters its topics and which one it shows. The selected
 * topic's id lives in DocumentationSelectionStore, which the model changes by reference, so the
 * tests read the outcome from the store. Setting a query narrows visibleTopics and moves the
 * selection to the first result only when the selected topic is not among the results; with no
 * results the selection stays. Opening a topic by id ignores the filter and leaves the query
 * alone.
 */
#include "Stores/DocumentationSelectionStore.h"
#include "ViewModels/DocumentationViewModel.h"

#include <gtest/gtest.h>

namespace {

// Reduces topics to their ids in list order, so that comparisons cover order as well as content.
QStringList ids(const QList<DocumentationTopic> &topics)
{
    QStringList result;
    for (const auto &topic : topics)
        result.append(topic.id);
    return result;
}

// The selection before and after a query. An empty optional means that nothing is selected, which
// differs from an id that matches no topic.
struct SelectionCase
{
    const char *name;
    std::optional<const char *> selectedBefore;
    const char *query;
    std::optional<const char *> selectedAfter;
    bool everyTopicListed;
};

class SelectionRuleTest : public testing::TestWithParam<SelectionCase>
{};

TEST_P(SelectionRuleTest, KeepsTheSelectionAmongTheResults)
{
    const auto &param = GetParam();
    // The conditional needs both branches to be of one type, so the text is wrapped in an optional
    // to match nullopt.
    DocumentationSelectionStore store(param.selectedBefore
                                          ? std::optional(QString::fromUtf8(*param.selectedBefore))
                                          : std::nullopt);
    DocumentationViewModel model(store);
    model.setQuery(QString::fromUtf8(param.query));
    EXPECT_EQ(store.topicId(), param.selectedAfter
                                   ? std::optional(QString::fromUtf8(*param.selectedAfter))
                                   : std::nullopt);
    // The list is compared only where the query should not filter at all; the other cases look at
    // the selection alone.
    if (param.everyTopicListed) {
        EXPECT_EQ(ids(model.visibleTopics()), ids(DocumentationTopic::all()));
    }
}

// "Korvel" finds dupr first, so both a selection outside the results and no selection end there.
// Spaces alone count as no query, so calendar stays selected and the full list shows.
INSTANTIATE_TEST_SUITE_P(
    Queries, SelectionRuleTest,
    testing::Values(
        SelectionCase{"MatchKeepsSelection", "sync", "sync", "sync", false},
        SelectionCase{"NoMatchMovesToFirstResult", "shortcuts", "Korvel", "dupr", false},
        SelectionCase{"NothingSelectedTakesFirstResult", std::nullopt, "Korvel", "dupr", false},
        SelectionCase{"NoResultLeavesSelection", "calendar", "zzzqqq", "calendar", false},
        SelectionCase{"SpacesListEverything", "calendar", "   ", "calendar", true}),
    [](const ::testing::TestParamInfo<SelectionCase> &param) {
        return std::string(param.param.name);
    });

TEST(DocumentationViewModelTest, FirstOpeningShowsTheShortcuts)
{
    DocumentationSelectionStore store(DocumentationTopic::all().first().id);
    DocumentationViewModel model(store);
    ASSERT_TRUE(model.selectedTopic().has_value());
    EXPECT_EQ(model.selectedTopic()->title, QStringLiteral("Find & Keyboard Shortcuts"));
    // The number of topics is fixed here and in the next test, so adding or removing a topic means
    // changing both.
    EXPECT_EQ(model.visibleTopics().size(), 16);
}

TEST(DocumentationViewModelTest, ANoMatchQueryEmptiesTheListButKeepsThePage)
{
    DocumentationSelectionStore store(QStringLiteral("logs"));
    DocumentationViewModel model(store);
    model.setQuery(QStringLiteral("zzzqqq"));
    EXPECT_TRUE(model.visibleTopics().isEmpty());
    // The page is looked up among all topics and not among the visible ones, so it still shows
    // while the list is empty.
    EXPECT_EQ(model.selectedTopic()->id, QStringLiteral("logs"));
    model.setQuery({});
    EXPECT_EQ(model.visibleTopics().size(), 16);
    EXPECT_EQ(store.topicId(), QStringLiteral("logs"));
}

TEST(DocumentationViewModelTest, ARelatedTopicOpensEvenWhenFilteredOut)
{
    DocumentationSelectionStore store(QStringLiteral("dupr"));
    DocumentationViewModel model(store);
    model.setQuery(QStringLiteral("Korvel"));
    model.open(QStringLiteral("sync"));
    EXPECT_EQ(store.topicId(), QStringLiteral("sync"));
    EXPECT_EQ(model.query(), QStringLiteral("Korvel"));
    // Opening sync must not widen the list to include it; the selection may point at a topic the
    // filter hides.
    EXPECT_FALSE(ids(model.visibleTopics()).contains(QStringLiteral("sync")));
}

TEST(DocumentationViewModelTest, NoSelectionOrAnUnknownIdShowsNoTopic)
{
    DocumentationSelectionStore store(QStringLiteral("nope"));
    DocumentationViewModel model(store);
    // An id is held as given even when no topic has it, so callers must be ready for an empty
    // selectedTopic.
    EXPECT_FALSE(model.selectedTopic().has_value());
    model.select(std::nullopt);
    EXPECT_FALSE(model.selectedTopic().has_value());
}

TEST(DocumentationViewModelTest, MarksKeepTheTextsOwnLetters)
{
    DocumentationSelectionStore store(QStringLiteral("menu-bar"));
    DocumentationViewModel model(store);
    model.setQuery(QStringLiteral("sync"));
    const auto segments = model.highlighted(QStringLiteral("Sync runs Sync Now"));
    // The pieces are "Sync", " runs ", "Sync" and " Now". Matching ignores case, but the pieces
    // keep the capital S of the text and not the small one of the query.
    ASSERT_EQ(segments.size(), 4);
    EXPECT_EQ(segments[0], (TextFind::Segment{QStringLiteral("Sync"), true}));
    EXPECT_EQ(segments[2], (TextFind::Segment{QStringLiteral("Sync"), true}));
    model.setQuery(QStringLiteral("  "));
    // A blank query gives the whole text back as one unmarked piece, not as an empty list.
    EXPECT_EQ(model.highlighted(QStringLiteral("Sync")).size(), 1);
    EXPECT_FALSE(model.highlighted(QStringLiteral("Sync")).first().isMatch);
}

TEST(DocumentationViewModelTest, RelatedButtonsFollowTheRelatedOrder)
{
    auto topic = *DocumentationTopic::topic(QStringLiteral("shortcuts"), DocumentationTopic::all());
    // Put between real ids, the unknown one has to be skipped without ending the list or changing
    // the order of the rest.
    topic.related.insert(1, QStringLiteral("no-such-topic"));
    EXPECT_EQ(ids(DocumentationViewModel::relatedTopics(topic)),
              (QStringList{QStringLiteral("logs"), QStringLiteral("menu-bar")}));
}

} // namespace
