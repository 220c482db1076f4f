#pragma once

#include "Services/Update/UpdateItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reads the items of the RSS update feed. Items without a positive build number, a short version
// or an archive address are left out, and so are items whose version is not one (too long, or
// with characters no version has). Every other text has a bound: the feed is outside text.
class UpdateFeedParser
{
public:
    static constexpr qsizetype maximumVersionLength = 64;
    // Titles, notes and the like; a longer text is cut and ends in "…".
    static constexpr qsizetype maximumTextLength = 4 * 1024;
    // How much of a skipped version a warning quotes.
    static constexpr qsizetype quotedLength = 80;

    struct Result
    {
        QList<UpdateItem> items;
        // Items left out for their version.
        qsizetype skippedItems = 0;
        // The first of those versions, cut to quotedLength.
        QString firstSkippedVersion;
    };

    // Throws UpdateError when the document is not well-formed XML.
    static Result parse(const QByteArray &document);
    // The text cut to `length` user-perceived characters, ending in "…" when it was longer.
    static QString bounded(const QString &text, qsizetype length);
};
