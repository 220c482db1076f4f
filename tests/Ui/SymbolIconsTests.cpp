/*
 * Draws every symbol in the name table and judges the result by its pixels: the exact size,
 * something visible, and the requested tint. While a picture is drawn, a guard object diverts Qt's
 * messages into a global list, and a test fails if anything was printed. A further test collects
 * the icon names used by the documentation, contact and upcoming-feature lists and looks them up
 * in that table.
 */
#include "Models/DocumentationTopic.h"
#include "ViewModels/Settings/ContactSettingsViewModel.h"
#include "ViewModels/Settings/UpcomingFeatures.h"
#include "Views/SymbolIconEngine.h"
#include "Views/SymbolIcons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

namespace {

// Global because a Qt message handler is a plain function without a context argument.
QStringList g_messages;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}

// Catches every message Qt prints while a picture is drawn.
class CapturedMessages
{
public:
    CapturedMessages()
        : m_previous(qInstallMessageHandler(recordMessage))
    {
        g_messages.clear();
    }
    ~CapturedMessages() { qInstallMessageHandler(m_previous); }
    CapturedMessages(const CapturedMessages &) = delete;
    CapturedMessages &operator=(const CapturedMessages &) = delete;

private:
    QtMessageHandler m_previous;
};

// Counts any pixel that is not fully transparent, including faint edge pixels.
int visiblePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    return count;
}

class SymbolNameTest : public ::testing::TestWithParam<QString>
{};

TEST_P(SymbolNameTest, DrawsVisiblePixelsInTheTintWithoutAWarning)
{
    const CapturedMessages messages;
    const QColor tint(200, 30, 40);
    const QImage image = SymbolIcons::pixmap(GetParam(), 32, tint).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    const int visible = visiblePixels(image);
    EXPECT_GT(visible, 32);
    // Drawn in the colour, not a silhouette filling the whole square.
    EXPECT_LT(visible, 32 * 32);
    if (GetParam() != QStringLiteral("figure.pickleball")) {
        int solid = 0;
        int inTint = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only fully opaque pixels are compared, since the colour of a half-transparent
                // edge pixel can shift by rounding.
                solid += pixel.alpha() == 255 ? 1 : 0;
                inTint += pixel.alpha() == 255 && pixel.rgb() == tint.rgb() ? 1 : 0;
            }
        }
        EXPECT_EQ(inTint, solid);
    }
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(u'\n').toStdString();
}

TEST_P(SymbolNameTest, TheIconIsSharpAtEverySize)
{
    const CapturedMessages messages;
    const QIcon icon = SymbolIconEngine::icon(GetParam());
    ASSERT_FALSE(icon.isNull());
    // The picture must have exactly the requested size. An icon backed by a fixed bitmap would
    // return a smaller one for the large sizes.
    for (const int size : {12, 16, 22, 36, 96, 256}) {
        const QPixmap picture = icon.pixmap(QSize(size, size));
        EXPECT_EQ(picture.size(), QSize(size, size)) << size;
        EXPECT_GT(visiblePixels(picture.toImage()), 0) << size;
    }
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(MappingTable, SymbolNameTest,
                         ::testing::ValuesIn(SymbolIcons::symbolNames()),
                         [](const ::testing::TestParamInfo<QString> &param) {
                             QString name = param.param;
                             // Test names may not contain dots, so "figure.pickleball" becomes
                             // "figure_pickleball".
                             return name.replace(u'.', u'_').toStdString();
                         });

// An unknown name draws nothing and prints no warning, so a misspelt icon would go unnoticed
// without this lookup.
TEST(SymbolIconsTest, EveryNameThePagesAskForIsInTheTable)
{
    QStringList asked;
    for (const DocumentationTopic &topic : DocumentationTopic::all())
        asked.append(topic.icon);
    for (const auto &row :
         ContactSettingsViewModel::contactRows() + ContactSettingsViewModel::donationRows())
        asked.append(row.icon);
    for (const UpcomingFeatures::Feature &feature : UpcomingFeatures::all())
        asked.append(feature.icon);
    const QStringList known = SymbolIcons::symbolNames();
    for (const QString &name : asked)
        EXPECT_TRUE(known.contains(name)) << name.toStdString();
}

TEST(SymbolIconsTest, AnUnknownNameOrAnEmptySizeDrawsNothingAndWarnsNot)
{
    const CapturedMessages messages;
    EXPECT_TRUE(SymbolIconEngine::icon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_TRUE(SymbolIcons::pixmap(QStringLiteral("no.such.symbol"), 16).isNull());
    // The name is a known one here, so the empty result comes from the size of 0.
    EXPECT_TRUE(SymbolIcons::pixmap(QStringLiteral("gearshape"), 0).isNull());
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(u'\n').toStdString();
}

} // namespace
