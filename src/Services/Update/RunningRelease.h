#pragma once

#include <QByteArray>
#include <QString>

// The release this program runs as, and the key it takes update archives from: what was compiled
// in. A build configured for the end-to-end update test alone (ONDREL_UPDATE_TEST_ENVIRONMENT)
// takes them from ONDREL_TEST_BUILD_NUMBER, ONDREL_TEST_SHORT_VERSION and
// ONDREL_TEST_UPDATE_PUBLIC_KEY (64 hexadecimal digits) when set, so the test can sign releases
// with a key it makes at run time; no build a member runs reads them.
namespace RunningRelease {

qint64 build();
QString shortVersion();
// Empty when there is none: the program checks for updates but never installs them.
QByteArray updatePublicKey();

} // namespace RunningRelease
