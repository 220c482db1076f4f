#pragma once

#include "Platform/RawValue.h"

#include <QList>
#include <QString>

// The text between the sections of a title.
enum class TitleSeparator
{
    bar,
    bullet,
    comma,
    none
};

template<>
QList<TitleSeparator> allCases<TitleSeparator>();

QString rawValue(TitleSeparator separator);
QString displayName(TitleSeparator separator);
QString string(TitleSeparator separator);
