/*
 * Sorts out clinics and specially named sessions, and turns them into priority keys that can be
 * taken apart again. A title is stripped step by step of brackets, ratings and common words, and
 * what remains becomes the name. The key builders put a prefix and the club's slug before that
 * name, and the key readers split at the first two colons. This works because a slug holds letters
 * and digits alone, so a colon in the name cannot be mistaken for a divider.
 */
#include "SessionClassifier/SessionFamily.h"

#include "SessionClassifier/RuleText.h"

#include <QStringList>

namespace {

// Order matters: a longer form stands before the shorter one inside it. If "Women" went before
// "Women's", a stray "'s" would stay behind, and its letter would count as a distinctive name.
const QStringList &boilerplateWords()
{
    static const QStringList words{
        QStringLiteral("Pickleball"),  QStringLiteral("Open"),
        QStringLiteral("Play"),        QStringLiteral("DUPR"),
        QStringLiteral("Optional"),    QStringLiteral("Mandatory"),
        QStringLiteral("Required"),    QStringLiteral("Verified"),
        QStringLiteral("Reliability"), QStringLiteral("Avg"),
        QStringLiteral("Average"),     QStringLiteral("Not Rated"),
        QStringLiteral("NR"),          QStringLiteral("All Levels"),
        QStringLiteral("All"),         QStringLiteral("Levels"),
        QStringLiteral("Level"),       QStringLiteral("Drill"),
        QStringLiteral("Drills"),      QStringLiteral("Session"),
        QStringLiteral("Sessions"),    QStringLiteral("Bring your own partner"),
        QStringLiteral("Bring"),       QStringLiteral("Your"),
        QStringLiteral("Own"),         QStringLiteral("Partner"),
        QStringLiteral("BYOP"),        QStringLiteral("Mixed"),
        QStringLiteral("Doubles"),     QStringLiteral("Women's"),
        QStringLiteral("Womens"),      QStringLiteral("Women"),
        QStringLiteral("Woman"),       QStringLiteral("Ladies"),
        QStringLiteral("Singles"),     QStringLiteral("Single"),
        QStringLiteral("1v1"),         QStringLiteral("Club Submit"),
        QStringLiteral("Club"),        QStringLiteral("Submit"),
        QStringLiteral("4on/4off"),    QStringLiteral("Men's"),
        QStringLiteral("Mens"),        QStringLiteral("Men"),
        QStringLiteral("Adv."),        QStringLiteral("Adv"),
        QStringLiteral("Advanced"),    QStringLiteral("Intermediate"),
        QStringLiteral("Beginners"),   QStringLiteral("Beginner"),
        QStringLiteral("Sign-up"),     QStringLiteral("Signup"),
    };
    return words;
}

struct BoilerplateWord
{
    // Case-folded like the title it is looked up in, for the cheap test that comes before the
    // regular expression.
    QString folded;
    QRegularExpression pattern;
};

const QList<BoilerplateWord> &boilerplatePatterns()
{
    static const QList<BoilerplateWord> patterns = [] {
        QList<BoilerplateWord> result;
        for (const QString &word : boilerplateWords()) {
            // The lookarounds reject letters but not digits, so "Open" is found in "Open1v1" but
            // not in "Opening". Escaping keeps the dot of "Adv." literal.
            result.append(
                {word.toCaseFolded(), RuleText::compiled(QStringLiteral("(?i)(?<![A-Za-z])") +
                                                         QRegularExpression::escape(word) +
                                                         QStringLiteral("(?![A-Za-z])"))});
        }
        return result;
    }();
    return patterns;
}

// The words go one after another: removing one can free the next ("Open1v1"). Blanks put in a
// word's place never spell a word, so a word absent from the title is skipped without a search.
QString withoutBoilerplate(const QString &text)
{
    const QString folded = text.toCaseFolded();
    QString result = text;
    for (const BoilerplateWord &word : boilerplatePatterns()) {
        if (folded.contains(word.folded))
            result = RuleText::replaced(result, word.pattern, QStringLiteral(" "));
    }
    return result;
}

bool hasLetter(const QString &text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        if (QChar::isLetter(codePoint))
            return true;
    }
    return false;
}

} // namespace

bool SessionFamily::isProgram(const std::optional<QString> &category, const QString &name)
{
    const QString lowerCategory = RuleText::lowered(category.value_or(QString()));
    // The category may hold these words anywhere, while the name below must start with its phrase.
    // A missing category reads as empty text and decides nothing.
    if (lowerCategory.contains(QLatin1String("clinic")) ||
        lowerCategory.contains(QLatin1String("lesson"))) {
        return true;
    }
    const QString lowerName = RuleText::lowered(name);
    return lowerName.startsWith(QLatin1String("pickleball clinic")) ||
           lowerName.startsWith(QLatin1String("intro to pickleball"));
}

QString SessionFamily::programName(const QString &from)
{
    static const QRegularExpression bracketed = RuleText::compiled(QStringLiteral(R"(\([^)]*\))"));
    static const QRegularExpression duprRange =
        RuleText::compiled(QStringLiteral(R"((?i)DUPR\s+Range:?)"));
    static const QRegularExpression colon = RuleText::compiled(QStringLiteral(R"(\s*:\s*)"));

    QString text = from;
    // Drops the 11 characters of "Pickleball ", so "Pickleball Clinic: Dinks" becomes "Clinic:
    // Dinks".
    if (RuleText::lowered(text).startsWith(QLatin1String("pickleball clinic")))
        text = text.mid(11);
    // Brackets go before the cut at the comma; otherwise "Clinic (Mon, Wed) Dinks" would end
    // inside its bracket.
    text = RuleText::replaced(text, bracketed, QStringLiteral(" "));
    if (const qsizetype comma = text.indexOf(QLatin1Char(',')); comma >= 0)
        text.truncate(comma);
    // Must run before the colons are respaced, as it takes the label's own colon along. "Clinic:
    // Dinks DUPR Range: 3.0-3.5" ends up as "Clinic: Dinks".
    text = RuleText::replaced(text, duprRange, QString());
    text = removeRatings(text);
    text = RuleText::replaced(text, colon, QStringLiteral(": "));
    text = tidy(text);
    return text.isEmpty() ? QStringLiteral("Clinic") : text;
}

std::optional<QString> SessionFamily::distinctiveName(const QString &from)
{
    static const QRegularExpression openPlay =
        RuleText::compiled(QStringLiteral(R"((?i)^\s*pickleball\s+open\s+play)"));
    static const QRegularExpression bracketed = RuleText::compiled(QStringLiteral(R"(\([^)]*\))"));
    // Cuts at a dash with a blank on either side, a dash after a digit, or one of the listed
    // marks. A hyphen inside a word, as in "Round-Robin", does not cut.
    static const QRegularExpression cut =
        RuleText::compiled(QStringLiteral(R"(\s+[-–—]|[-–—]\s|(?<=\d)[-–—]|[,;:|])"));

    QString text = RuleText::replaced(from, openPlay, QString());
    text = RuleText::replaced(text, bracketed, QStringLiteral(" "));
    // Ratings go before the common words, because "NR-3.5" is recognized by its "NR". With "NR"
    // gone first, "Round NR-3.5 Robin" would keep a lone dash and be cut down to "Round".
    text = removeRatings(text);
    text = withoutBoilerplate(text);
    // Leading punctuation must be gone before the cut: in ": Round Robin - Court 3" the first
    // colon would otherwise cut everything away. Here the result is "Round Robin".
    text = tidy(text);
    if (const auto match = cut.match(text); match.hasMatch())
        text = tidy(text.left(match.capturedStart()));
    if (!hasLetter(text))
        return std::nullopt;
    return text;
}

QString SessionFamily::programKey(const QString &club, const QString &name)
{
    return programPrefix + clubSlug(club) + QLatin1Char(':') + name;
}

QString SessionFamily::specialKey(const QString &club, const QString &name)
{
    return specialPrefix + clubSlug(club) + QLatin1Char(':') + name;
}

// Keeps letters and digits of the lowered name, so "Dink Lab #2" gives "dinklab2". Working on
// whole code points keeps surrogate pairs intact. A club without letters or digits gives an empty
// slug, which the key readers still accept.
QString SessionFamily::clubSlug(const QString &club)
{
    QList<char32_t> kept;
    for (const char32_t codePoint : RuleText::lowered(club).toUcs4()) {
        if (QChar::isLetterOrNumber(codePoint))
            kept.append(codePoint);
    }
    return QString::fromUcs4(kept.constData(), kept.size());
}

bool SessionFamily::isProgram(const QString &key)
{
    return key.startsWith(programPrefix);
}

bool SessionFamily::isLocationSpecific(const QString &key)
{
    return key.startsWith(specialPrefix) || key.startsWith(programPrefix);
}

std::optional<QString> SessionFamily::clubSlugOfKey(const QString &key)
{
    return keyPart(key, 1);
}

std::optional<QString> SessionFamily::displayNameOfKey(const QString &key)
{
    return keyPart(key, 2);
}

QString SessionFamily::removeRatings(const QString &text)
{
    static const QRegularExpression nrBeforeNumber =
        RuleText::compiled(QStringLiteral(R"((?i)\bNR\s*[/-]\s*(?=\d))"));
    static const QRegularExpression percentage = RuleText::compiled(QStringLiteral(R"(\d+%)"));
    // A rating needs a decimal point, so "3.5+", "3.0-3.5" and "3.5 - 4" go, while a plain number
    // such as the 3 of "Court 3" stays.
    static const QRegularExpression rating = RuleText::compiled(
        QStringLiteral(R"((?<![A-Za-z\d])\d+\.\d+\s*(-\s*\d+(\.\d+)?)?\s*\+?(?![A-Za-z]))"));
    const QString blank = QStringLiteral(" ");
    QString result = RuleText::replaced(text, nrBeforeNumber, blank);
    result = RuleText::replaced(result, percentage, blank);
    return RuleText::replaced(result, rating, blank);
}

QString SessionFamily::tidy(const QString &text)
{
    static const QRegularExpression whiteSpace = RuleText::compiled(QStringLiteral(R"(\s+)"));
    const QString single = RuleText::replaced(text, whiteSpace, QStringLiteral(" "));
    qsizetype start = 0;
    qsizetype end = single.size();
    const auto inTidySet = [](QChar c) {
        return c.isSpace() || QStringView(u" -:,.;|/\"'\u2013\u2014").contains(c);
    };
    // The bounds test comes first, so text made up of strippable characters alone ends as an empty
    // string without reading past an end.
    while (start < end && inTidySet(single.at(start)))
        ++start;
    while (end > start && inTidySet(single.at(end - 1)))
        --end;
    return single.mid(start, end - start);
}

std::optional<QString> SessionFamily::keyPart(const QString &key, int part)
{
    if (!isLocationSpecific(key))
        return std::nullopt;
    // The first colon belongs to the prefix. In "program:dinklab:Clinic: Dinks" the colons found
    // are at 7 and 15, giving "dinklab" and "Clinic: Dinks"; the later colon stays in the name.
    const qsizetype first = key.indexOf(QLatin1Char(':'));
    const qsizetype second = key.indexOf(QLatin1Char(':'), first + 1);
    if (second < 0)
        return std::nullopt;
    if (part == 1)
        return key.mid(first + 1, second - first - 1);
    return key.mid(second + 1);
}
