#pragma once

#include "Services/Update/UpdateItem.h"

#include <QByteArray>
#include <QList>

// Reads the items of the RSS update feed. Items without a positive build number, a short version
// or an archive address are left out.
class UpdateFeedParser
{
public:
    // Throws UpdateError when the document is not well-formed XML.
    static QList<UpdateItem> parse(const QByteArray &document);
};
