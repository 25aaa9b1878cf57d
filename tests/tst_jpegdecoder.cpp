// The JPEG decoder: good pictures decode to RGB, every kind of bad data is an
// error value and never ends the process.
#include "picture/JpegDecoder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

using namespace varnelo;

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::span<const std::uint8_t> Bytes(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

QByteArray AboutPicture()
{
    return ReadFile(QStringLiteral(":/images/about.jpg"));
}

QByteArray Fixture(const char *name)
{
    return ReadFile(QStringLiteral(VARNELO_TEST_DATA "/") + QLatin1String(name));
}

// The about picture with the frame header's declared size replaced.
QByteArray WithDeclaredSize(QByteArray jpeg, quint16 width, quint16 height)
{
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

// Everything up to the first scan's header, then noise instead of the scan.
QByteArray HeaderThenGarbage()
{
    const QByteArray jpeg = AboutPicture();
    QByteArray result = jpeg.left(jpeg.indexOf(QByteArray("\xFF\xDA", 2)) + 14);
    QRandomGenerator noise(17);
    for (int i = 0; i < 4000; ++i)
        result.append(char(noise.bounded(256)));
    return result;
}

QByteArray RandomBytes()
{
    QByteArray bytes;
    QRandomGenerator noise(4);
    for (int i = 0; i < 5000; ++i)
        bytes.append(char(noise.bounded(256)));
    return bytes;
}

} // namespace

class TestJpegDecoder : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void refuses_data();
    void refuses();
};

void TestJpegDecoder::decodes_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("the about picture") << AboutPicture() << 246 << 231;
    QTest::newRow("progressive") << Fixture("progressive.jpg") << 40 << 38;
    QTest::newRow("grayscale") << Fixture("grayscale.jpg") << 40 << 38;
}

void TestJpegDecoder::decodes()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, width);
    QFETCH(int, height);
    QVERIFY(!jpeg.isEmpty());
    const auto result = DecodeJpeg(Bytes(jpeg));
    const auto *image = std::get_if<RgbImage>(&result);
    QVERIFY2(image, image ? "" : std::get<JpegError>(result).message.c_str());
    QCOMPARE(image->width, width);
    QCOMPARE(image->height, height);
    QCOMPARE(image->pixels.size(), std::size_t(width) * height * 3);
    // The QR code has black modules and a white quiet zone.
    const auto [darkest, lightest] =
        std::minmax_element(image->pixels.begin(), image->pixels.end());
    QVERIFY(*darkest < 60);
    QVERIFY(*lightest > 200);
}

void TestJpegDecoder::refuses_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    const QByteArray about = AboutPicture();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("CMYK") << Fixture("cmyk.jpg");
    QTest::newRow("only the start marker") << about.left(2);
    QTest::newRow("truncated in the header") << about.left(100);
    QTest::newRow("truncated after the header") << about.left(about.indexOf("\xFF\xDA") + 20);
    QTest::newRow("truncated in the middle") << about.left(about.size() / 2);
    QTest::newRow("truncated before the end marker") << about.left(about.size() - 2);
    QTest::newRow("random bytes") << RandomBytes();
    QTest::newRow("valid header, garbage after") << HeaderThenGarbage();
    QTest::newRow("absurd declared size") << WithDeclaredSize(about, 65500, 65500);
    QTest::newRow("zero declared size") << WithDeclaredSize(about, 0, 0);
}

void TestJpegDecoder::refuses()
{
    QFETCH(QByteArray, jpeg);
    const auto result = DecodeJpeg(Bytes(jpeg));
    QVERIFY(std::holds_alternative<JpegError>(result));
    QVERIFY(!std::get<JpegError>(result).message.empty());
}

QTEST_GUILESS_MAIN(TestJpegDecoder)
#include "tst_jpegdecoder.moc"
