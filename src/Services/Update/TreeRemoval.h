#pragma once

#include <QString>

// Removes a folder the program unpacked or staged, with everything in it, even where a folder
// lost its owner's permissions: each one is opened up to its owner before it is read.
namespace TreeRemoval {

// A link is removed itself, never what it names. Answers whether nothing is left.
bool remove(const QString &path);

} // namespace TreeRemoval
